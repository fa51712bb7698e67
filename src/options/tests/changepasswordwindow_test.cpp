// The password change window: its checks in order, what each leaves stored,
// and that the new password is stored only as a digest.
#include "options/changepasswordwindow.h"
#include "options/optionspassword.h"

#include "fakedialogs.h"
#include "settings/settingsstore.h"
#include "testsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace orvane;

namespace {

// Marks a key that was never written; no row stores this text, so it never matches a real value.
const QString kAbsent = QStringLiteral("<absent>");

QString storedPassword()
{
    // Reads the raw stored value, digest or clear text, straight from the store, and gives kAbsent
    // when the key was never saved.
    return SettingsStore::GetSetting("option", "option", "pass", kAbsent);
}

QLineEdit *box(QWidget &w, const char *name) { return w.findChild<QLineEdit *>(name); }

} // namespace

class ChangePasswordWindowTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { test::destroyAllWindows(); }

    // Each row gives the stored value before the click, the three boxes' texts and the single
    // message expected. Several rows fail more than one check, to show which check wins.
    void checksInOrder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("oldTyped");
        QTest::addColumn<QString>("newTyped");
        QTest::addColumn<QString>("confirmTyped");
        QTest::addColumn<QString>("message");

        const QString ok = QStringLiteral("modification enregistrée");
        const QString wrongOld = QStringLiteral("ancien mot de passe incorrect");
        const QString differ = QStringLiteral("Deux saisies différentes !");
        const QString empty = QStringLiteral("Veuillez vérifier votre saisie");
        // A digest of the old password, so that rows can start from a password that was already
        // changed.
        const QString digest = OptionsPassword::digest(QStringLiteral("ancien"));

        // An absent key and an empty stored value both leave the default password in force.
        QTest::newRow("default replaced") << kAbsent << "velkandor" << "neuf" << "neuf" << ok;
        QTest::newRow("stored empty counts as default")
            << "" << "velkandor" << "neuf" << "neuf" << ok;
        QTest::newRow("changed before") << digest << "ancien" << "neuf" << "neuf" << ok;
        QTest::newRow("left in clear") << "ancien" << "ancien" << "neuf" << "neuf" << ok;
        QTest::newRow("accented new one") << kAbsent << "velkandor" << QStringLiteral("été2001")
                                          << QStringLiteral("été2001") << ok;
        QTest::newRow("wrong old, other case") << kAbsent << "Velkandor" << "neuf" << "neuf"
                                               << wrongOld;
        QTest::newRow("old tested before the confirmation")
            << kAbsent << "faux" << "neuf" << "autre" << wrongOld;
        // All three boxes are empty, yet the wrong-old message comes first: the old password is
        // checked before emptiness.
        QTest::newRow("old tested before emptiness") << kAbsent << "" << "" << "" << wrongOld;
        // Once a digest is stored, the default password no longer opens anything.
        QTest::newRow("default after a change") << digest << "velkandor" << "neuf" << "neuf"
                                                << wrongOld;
        QTest::newRow("confirmation one letter off")
            << kAbsent << "velkandor" << "neuf" << "neuF" << differ;
        // An empty confirmation against a non-empty new password counts as two different entries,
        // not as empty input.
        QTest::newRow("confirmation empty") << kAbsent << "velkandor" << "neuf" << "" << differ;
        // The emptiness message appears only when both new boxes are empty, and so equal.
        QTest::newRow("both new empty") << kAbsent << "velkandor" << "" << "" << empty;
    }

    void checksInOrder()
    {
        QFETCH(QString, stored);
        QFETCH(QString, oldTyped);
        QFETCH(QString, newTyped);
        QFETCH(QString, confirmTyped);
        QFETCH(QString, message);
        test::clearSettings();
        // kAbsent rows leave the key unwritten, so the window finds no stored password at all.
        if (stored != kAbsent)
            SettingsStore::SaveSetting("option", "option", "pass", stored);
        test::FakeDialogs dialogs;

        ChangePasswordWindow window;
        QSignalSpy changed(&window, &ChangePasswordWindow::changed);
        window.show();
        ORVANE_TYPE(box(window, "Text1"), oldTyped);
        ORVANE_TYPE(box(window, "Text2"), newTyped);
        ORVANE_TYPE(box(window, "Text3"), confirmTyped);
        ORVANE_CLICK(window.findChild<QPushButton *>("Command1"));

        // Exactly one message per click, whatever the outcome.
        QCOMPARE(dialogs.messages(), QStringList{message});
        QCOMPARE(dialogs.shown().first().caption, QStringLiteral("Orvane-Pro"));
        const QString after = storedPassword();
        // On success the stored value must be a digest that matches only the new password and does
        // not hold it in clear.
        if (message == QStringLiteral("modification enregistrée")) {
            QVERIFY(OptionsPassword::isDigest(after));
            QVERIFY(!after.contains(newTyped));
            QVERIFY(OptionsPassword::matches(newTyped, after));
            QVERIFY(!OptionsPassword::matches(oldTyped, after));
            QCOMPARE(changed.count(), 1);
            QVERIFY(!window.isVisible());
        } else {
            // A refusal leaves the stored value exactly as it was, an absent key included.
            QCOMPARE(after, stored); // untouched
            QCOMPARE(changed.count(), 0);
            QVERIFY(window.isVisible());
        }
        // The boxes keep what was typed, also for the next opening.
        QCOMPARE(box(window, "Text2")->text(), newTyped);
    }

    // Every caption is drawn whole, "Confirmer le nouveau mot de passe"
    // included, in the font that stands in for the windows' own.
    void captionsDrawnWhole()
    {
        ChangePasswordWindow window;
        window.show();
        for (const char *name : {"Label1", "Label2", "Label3"}) {
            auto *label = window.findChild<QLabel *>(name);
            // The rectangle the text needs inside the label's contents, laid out with the label's
            // own alignment.
            const QRect needed = label->fontMetrics().boundingRect(
                label->contentsRect(), int(label->alignment()), label->text());
            QVERIFY2(label->contentsRect().contains(needed), name);
            // The label itself must also lie wholly inside the window.
            QVERIFY2(window.rect().contains(label->geometry()), name);
        }
    }

    // Enter in any of the boxes presses "ok".
    void enterPressesOk()
    {
        test::clearSettings();
        test::FakeDialogs dialogs;
        ChangePasswordWindow window;
        window.show();
        for (const char *name : {"Text1", "Text2", "Text3"}) {
            // Cleared for each box, so that each Enter is judged by its own single message.
            dialogs.clear();
            QLineEdit *b = box(window, name);
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Return);
            // With empty settings and empty boxes the old password is wrong, so this message shows
            // that "ok" ran.
            QCOMPARE(dialogs.messages(), QStringList{QStringLiteral("ancien mot de passe incorrect")});
        }
    }

    void boxesTakeTenMaskedCharacters()
    {
        test::FakeDialogs dialogs;
        ChangePasswordWindow window;
        window.show();
        // The change window carries no caption.
        QCOMPARE(window.windowTitle(), QString());
        for (const char *name : {"Text1", "Text2", "Text3"}) {
            QLineEdit *b = box(window, name);
            QCOMPARE(b->echoMode(), QLineEdit::Password);
            // Thirteen characters are typed and only the first ten are kept, which shows each
            // box's length limit.
            ORVANE_TYPE(b, QStringLiteral("abcdefghijKLM"));
            QCOMPARE(b->text(), QStringLiteral("abcdefghij"));
        }
    }
};

QTEST_MAIN(ChangePasswordWindowTest)
#include "changepasswordwindow_test.moc"
