/*
 * Tests the login window as a user meets it: its captions, initial focus and accessible role, the
 * refusal of an empty name, and what happens once a name is accepted. An accepted name is saved
 * under the "util" option with its blanks and accents kept, cut to kAuthorLength characters when
 * longer. The single main window is then created and shown. Stored "option" flags are read at
 * login and decide which sheet buttons and whether the status bar are visible. Each test starts
 * with cleared settings and a fresh, exposed login window; cleanup deletes the main window through
 * its static instance before the login window goes.
 */
#include "app/loginwindow.h"

#include "app/mainwindow.h"
#include "data/recordsource.h"
#include "data/schema.h"
#include "desk.h"
#include "fakedialogs.h"
#include "platform/paths.h"
#include "settings/settings.h"
#include "settings/settingsstore.h"
#include "sheets/sheetregistry.h"
#include "sheets/sheetwindow.h"
#include "testsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

using orvane::LoginWindow;
using orvane::MainWindow;
using orvane::SettingsStore;

namespace {

// The five sheet buttons whose visibility the stored flags control; with no flag stored, each one
// is shown.
const QStringList kSheetButtons = {"Command2", "Command3", "Gestionappels", "location", "vente"};

} // namespace

class LoginWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LoginWindow> login;

    QLineEdit *nameBox() { return login->findChild<QLineEdit *>("entreesaisie"); }
    QPushButton *okButton() { return login->findChild<QPushButton *>("okutilisateur"); }

    // Types `name` and clicks "ok" as a user would.
    void logIn(const QString &name)
    {
        ORVANE_TYPE(nameBox(), name);
        ORVANE_CLICK(okButton());
    }

private slots:
    void init()
    {
        orvane::test::clearSettings();
        login = std::make_unique<LoginWindow>();
        login->show();
        // Waiting for exposure lets the focus check in windowAsTheUserSeesIt see the name box as
        // the focused widget.
        QVERIFY(QTest::qWaitForWindowExposed(login.get()));
    }
    void cleanup()
    {
        // Deleting through the static accessor leaves instance() null for the next test, which
        // emptyNameIsRefused checks.
        delete MainWindow::instance();
        login.reset();
    }

    void windowAsTheUserSeesIt()
    {
        QCOMPARE(login->objectName(), QStringLiteral("session"));
        QCOMPARE(login->windowTitle(), QStringLiteral("Orvane PRO"));
        QCOMPARE(login->findChild<QLabel *>("Label1")->text(), QStringLiteral("ORVANE PRO"));
        auto *prompt = login->findChild<QLabel *>("nomutilisateur");
        QCOMPARE(prompt->text(), QStringLiteral("Nom d'utilisateur :"));
        QCOMPARE(prompt->buddy(), nameBox());
        QCOMPARE(okButton()->text(), QStringLiteral("ok"));
        QCOMPARE(nameBox()->echoMode(), QLineEdit::Normal);
        QVERIFY(nameBox()->text().isEmpty());
        // Focus starts in the name box, so a user can type at once.
        QCOMPARE(QApplication::focusWidget(), nameBox());
        // Screen readers announce it as a window, not as a bare pane.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(login.get());
        QVERIFY(a);
        // Either role passes; on failure the actual role is printed in hexadecimal.
        QVERIFY2(a->role() == QAccessible::Window || a->role() == QAccessible::Dialog,
                 qPrintable(QString::number(a->role(), 16)));
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Orvane PRO"));
    }

    // A name longer than an author field holds cannot be typed: the longest
    // one still stores the new records it writes.
    void longNameStillStoresNewRecords()
    {
        QTemporaryDir dir;
        // Both fixture databases must exist and a picture is set, so opening the loan sheet raises
        // no error that would spoil the empty-message check below.
        QVERIFY(QFile::exists(orvane::test::useFixtureDatabases(dir)));
        QVERIFY(QFile::exists(orvane::settings::tradePath()));
        orvane::settings::setPicturePath(orvane::paths::pictureOk());

        const QString typed = QStringLiteral("Marie-Christine de La Tour d'Auvergne, service après-vente");
        // The sample name must exceed the limit, or the truncation below proves nothing.
        QVERIFY(typed.size() > orvane::kAuthorLength);
        orvane::test::FakeDialogs dialogs;
        logIn(typed);
        // The expected stored name is the first kAuthorLength characters of what was typed.
        const QString name = typed.left(orvane::kAuthorLength);
        QCOMPARE(orvane::settings::userName(), name);

        MainWindow *main = MainWindow::instance();
        QVERIFY(main);
        ORVANE_CLICK(main->toolButton("Command2")); // "Prêt"
        ORVANE_CLICK(main->toolButton("Command4")); // "Voir"
        orvane::SheetWindow *loan = orvane::SheetRegistry::of(main)->existing(1);
        QVERIFY(loan);
        // Record count before the addition; after saving and "Voir" it must be exactly one more.
        const int before = loan->recordSource().Recordset().recordCount();
        ORVANE_CLICK(main->toolButton("Command1")); // "Nouveau"
        ORVANE_TYPE(loan->findChild<QWidget *>("numaccordS2"), QStringLiteral("P99-001"));
        ORVANE_CLICK(main->toolButton("Command6")); // "Enregistrer"
        QCOMPARE(dialogs.messages(), QStringList{});
        ORVANE_CLICK(main->toolButton("Command4")); // "Voir"
        QCOMPARE(loan->recordSource().Recordset().recordCount(), before + 1);
        // "movelastP" moves to the last record, which is the new one; its author box "utilp" must
        // hold the shortened name.
        ORVANE_CLICK(loan->findChild<QPushButton *>("movelastP"));
        QCOMPARE(loan->boxText("numaccordS2"), QStringLiteral("P99-001"));
        QCOMPARE(loan->boxText("utilp"), name);
    }

    void emptyNameIsRefused()
    {
        orvane::test::FakeDialogs dialogs;
        ORVANE_CLICK(okButton());
        // The message box caption "Orvane-Pro" differs from the window title "Orvane PRO".
        QCOMPARE(dialogs.messages(), QStringList{"Veuillez entrer votre nom svp "});
        QCOMPARE(dialogs.shown().first().caption, QStringLiteral("Orvane-Pro"));
        // Nothing is saved on refusal: reading the setting with a default gives back that default.
        QCOMPARE(SettingsStore::GetSetting("option", "option", "util", "<absent>"),
                 QStringLiteral("<absent>"));
        QVERIFY(!MainWindow::instance());
        QVERIFY(login->isVisible());

        // The window stays usable: a name then goes through.
        logIn(QStringLiteral("Zoé"));
        QVERIFY(MainWindow::instance());
        // The second, successful login adds no message, so there is still exactly one.
        QCOMPARE(dialogs.messages().size(), 1);
    }

    void nameIsStoredAsTyped_data()
    {
        QTest::addColumn<QString>("name");
        // A name made only of blanks is accepted and stored untrimmed; only the truly empty name
        // is refused.
        QTest::newRow("blanks only") << QStringLiteral("   ");
        QTest::newRow("accents, outer blanks") << QStringLiteral(" Hélène Lefèvre ");
    }
    void nameIsStoredAsTyped()
    {
        QFETCH(QString, name);
        orvane::test::FakeDialogs dialogs;
        logIn(name);
        QCOMPARE(SettingsStore::GetSetting("option", "option", "util"), name);
        MainWindow *main = MainWindow::instance();
        QVERIFY(main);
        QVERIFY(main->isVisible());
        QVERIFY(!login->isVisible());
        QVERIFY(dialogs.shown().isEmpty());
    }

    // Return in the name box works like "ok".
    void returnKeyLogsIn()
    {
        ORVANE_TYPE(nameBox(), QStringLiteral("Paul"));
        QTest::keyClick(nameBox(), Qt::Key_Return);
        QVERIFY(MainWindow::instance());
    }

    void freshInstallation()
    {
        logIn(QStringLiteral("Anne"));
        MainWindow *main = MainWindow::instance();
        QVERIFY(main);
        for (const QString &name : kSheetButtons)
            QVERIFY2(main->toolButton(name)->isVisible(), qPrintable(name));
        // With no stored "status" value the status bar ends up hidden, although the window creates
        // it shown. A stored "2" keeps it shown, as the storedFlags rows below show.
        QVERIFY(!main->statusBar()->isVisible());
    }

    // Stored flags, applied at login: "1" shows, "0" hides, anything else
    // keeps the state the window was created with (all shown).
    void storedFlags_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("visible");
        QTest::newRow("affichepret 0") << "affichepret" << "0" << "Command2" << false;
        QTest::newRow("affichepret 2") << "affichepret" << "2" << "Command2" << true;
        QTest::newRow("affichepret 1") << "affichepret" << "1" << "Command2" << true;
        QTest::newRow("afficheretour 0") << "afficheretour" << "0" << "Command3" << false;
        QTest::newRow("afficheappels 0") << "afficheappels" << "0" << "Gestionappels" << false;
        QTest::newRow("nomlocation 0") << "nomlocation" << "0" << "location" << false;
        QTest::newRow("nomlocation 2") << "nomlocation" << "2" << "location" << true;
        QTest::newRow("nomvente 0") << "nomvente" << "0" << "vente" << false;
        QTest::newRow("nomvente abc") << "nomvente" << "abc" << "vente" << true;
        // For the status bar, having no value at all differs from "2": the first hides it, as
        // freshInstallation shows, and the second keeps it.
        QTest::newRow("status 1") << "status" << "1" << "StatusBar1" << true;
        QTest::newRow("status 0") << "status" << "0" << "StatusBar1" << false;
        QTest::newRow("status 2") << "status" << "2" << "StatusBar1" << true;
    }
    void storedFlags()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, control);
        QFETCH(bool, visible);
        SettingsStore::SaveSetting("option", "option", key, value);
        logIn(QStringLiteral("Anne"));
        MainWindow *main = MainWindow::instance();
        QVERIFY(main);
        // Controls are found by object name, so "StatusBar1" is looked up the same way as the
        // buttons.
        auto *widget = main->findChild<QWidget *>(control);
        QVERIFY(widget);
        QCOMPARE(widget->isVisible(), visible);
        // The other sheet buttons keep their default.
        for (const QString &name : kSheetButtons) {
            if (name != control)
                QVERIFY2(main->toolButton(name)->isVisible(), qPrintable(name));
        }
    }
};

QTEST_MAIN(LoginWindowTest)
#include "loginwindow_test.moc"
