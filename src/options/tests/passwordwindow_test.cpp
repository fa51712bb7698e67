// The password window in front of the options: which typed texts open them,
// what a refusal shows, and that a password left in clear is replaced by its
// digest.
#include "options/optionspassword.h"
#include "options/passwordwindow.h"

#include "fakedialogs.h"
#include "settings/settingsstore.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace orvane;

namespace {

// Stands for "no `pass` stored" in the tables.
const QString kAbsent = QStringLiteral("<absent>");

// Clears every setting first, so each case starts from the same store; with kAbsent no `pass` key
// is written, and otherwise the text is stored exactly as given, whether clear, empty or a digest.
void storePassword(const QString &value)
{
    test::clearSettings();
    if (value != kAbsent)
        SettingsStore::SaveSetting("option", "option", "pass", value);
}

// A missing key reads back as kAbsent, so a test can tell "never written" apart from an empty
// value.
QString storedPassword()
{
    return SettingsStore::GetSetting("option", "option", "pass", kAbsent);
}

} // namespace

class PasswordWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function and each data row, so a window left open cannot carry into the
    // next case.
    void cleanup() { test::destroyAllWindows(); }

    // Each row gives the stored `pass`, the typed text and whether the options open. The
    // comparison is exact: case, an empty box and a trailing blank all refuse the default.
    void checksTheTypedPassword_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opens");

        // Made by the same function the application uses, so the row stores a real digest.
        const QString digest = OptionsPassword::digest(QStringLiteral("nouveau"));
        QTest::newRow("none stored, default") << kAbsent << "velkandor" << true;
        QTest::newRow("none stored, other case") << kAbsent << "Velkandor" << false;
        QTest::newRow("none stored, empty box") << kAbsent << "" << false;
        QTest::newRow("none stored, trailing blank") << kAbsent << "velkandor " << false;
        QTest::newRow("changed, new one") << digest << "nouveau" << true;
        QTest::newRow("changed, default refused") << digest << "velkandor" << false;
        // The stored digest (its first 30 characters) typed as the password must not open the
        // options.
        QTest::newRow("changed, the digest typed") << digest << digest.left(30) << false;
        // An empty `pass` counts as none, as in the change window.
        QTest::newRow("stored empty, default") << "" << "velkandor" << true;
        QTest::newRow("stored empty, empty box") << "" << "" << false;
        // A `pass` stored in clear is still checked against the typed text.
        QTest::newRow("left in clear, right") << "ancien" << QStringLiteral("ancien") << true;
        QTest::newRow("left in clear, wrong") << "ancien" << QStringLiteral("Ancien") << false;
    }

    void checksTheTypedPassword()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, opens);
        storePassword(stored);
        // Collects the message boxes the window shows, so a refusal can be checked without a real
        // box.
        test::FakeDialogs dialogs;

        PasswordWindow window;
        // The spy is made before open() so that every accept is counted.
        QSignalSpy accepted(&window, &PasswordWindow::accepted);
        window.open();
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowTitle(), QStringLiteral("Mot de passe"));
        ORVANE_TYPE(window.passwordBox(), typed);
        ORVANE_CLICK(window.findChild<QPushButton *>("Command1"));

        if (opens) {
            QCOMPARE(accepted.count(), 1);
            QVERIFY(!window.isVisible());
            // A success shows no message box at all.
            QVERIFY(dialogs.shown().isEmpty());
        } else {
            QCOMPARE(accepted.count(), 0);
            QVERIFY(window.isVisible());
            // A refusal leaves the window open and shows exactly one message under the default
            // caption.
            QCOMPARE(window.passwordBox()->text(), typed); // kept for another try
            QCOMPARE(dialogs.messages(),
                     QStringList{QStringLiteral("mot de passe incorrect, ré-essayer !")});
            QCOMPARE(dialogs.shown().first().caption, QStringLiteral("Orvane-Pro"));
        }
    }

    // After a success with a clear-text `pass`, the store holds a digest that matches the typed
    // text and no longer contains it.
    void neverLeavesThePasswordInClear()
    {
        // Left in clear by an earlier installation: replaced on first success.
        storePassword(QStringLiteral("ancien"));
        test::FakeDialogs dialogs;
        PasswordWindow window;
        window.open();
        ORVANE_TYPE(window.passwordBox(), QStringLiteral("ancien"));
        ORVANE_CLICK(window.findChild<QPushButton *>("Command1"));
        const QString stored = storedPassword();
        QVERIFY(OptionsPassword::isDigest(stored));
        QVERIFY(!stored.contains(QStringLiteral("ancien")));
        QVERIFY(OptionsPassword::matches(QStringLiteral("ancien"), stored));

        // The default is never written by opening the options.
        storePassword(kAbsent);
        // The same window is opened a second time with no `pass` stored; a success with the
        // default must leave the key absent.
        window.open();
        ORVANE_TYPE(window.passwordBox(), QStringLiteral("velkandor"));
        ORVANE_CLICK(window.findChild<QPushButton *>("Command1"));
        QCOMPARE(storedPassword(), kAbsent);
    }

    // Enter in the box presses "ok": wrong, then right.
    void enterPressesOk()
    {
        storePassword(kAbsent);
        test::FakeDialogs dialogs;
        PasswordWindow window;
        QSignalSpy accepted(&window, &PasswordWindow::accepted);
        window.open();
        ORVANE_TYPE(window.passwordBox(), QStringLiteral("faux"));
        // Return on the main keyboard refuses the wrong text through the same path as the button.
        QTest::keyClick(window.passwordBox(), Qt::Key_Return);
        QCOMPARE(dialogs.messages(),
                 QStringList{QStringLiteral("mot de passe incorrect, ré-essayer !")});
        // The box keeps the refused text, so it has to be emptied before typing again.
        window.passwordBox()->clear();
        ORVANE_TYPE(window.passwordBox(), QStringLiteral("velkandor"));
        // Enter on the keypad arrives with KeypadModifier and must also accept.
        QTest::keyClick(window.passwordBox(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(accepted.count(), 1);
        QVERIFY(!window.isVisible());
    }

    void eachOpeningEmptiesTheBox()
    {
        storePassword(kAbsent);
        test::FakeDialogs dialogs;
        PasswordWindow window;
        window.open();
        QLineEdit *box = window.passwordBox();
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        ORVANE_TYPE(box, QStringLiteral("faux"));
        ORVANE_CLICK(window.findChild<QPushButton *>("Command1"));
        // A refusal keeps the text, but reopening the window empties the box.
        QCOMPARE(box->text(), QStringLiteral("faux"));
        window.open();
        QCOMPARE(box->text(), QString());
    }
};

// Creates the application object that the widgets need and runs every private slot as a test.
QTEST_MAIN(PasswordWindowTest)
#include "passwordwindow_test.moc"
