// The way through the options: menu, password, options window, password
// change and back, each window created once.
#include "options/optionscontroller.h"

#include "options/changepasswordwindow.h"
#include "options/passwordwindow.h"

#include "app/mainwindow.h"
#include "fakedialogs.h"
#include "settings/settingsstore.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace orvane;

class OptionsControllerTest : public QObject {
    Q_OBJECT
private slots:
    void init() { test::clearSettings(); }
    void cleanup() { test::destroyAllWindows(); }

    void passwordLeadsToTheOptionsAndBack()
    {
        test::FakeDialogs dialogs;
        MainWindow main;
        main.show();
        OptionsController options(&main, {}, {});

        options.openPasswordWindow();
        PasswordWindow *password = options.passwordWindow();
        QVERIFY(password->isVisible());
        QVERIFY(password->isWindow()); // a window of its own, not a sheet
        ORVANE_TYPE(password->passwordBox(), QStringLiteral("velkandor"));

        // The flags are read at the moment the options open.
        SettingsStore::SaveSetting("option", "option", "nomvente", "0");
        SettingsStore::SaveSetting("option", "option", "status", "1");
        ORVANE_CLICK(password->findChild<QPushButton *>("Command1"));
        OptionsWindow *window = options.optionsWindow();
        QVERIFY(!password->isVisible());
        QVERIFY(window->isVisible());
        QVERIFY(window->isWindow());
        QVERIFY(!window->findChild<QCheckBox *>("Check11")->isChecked());
        QVERIFY(window->findChild<QCheckBox *>("Check15")->isChecked());

        // "Changer" opens the change window beside the options.
        ORVANE_CLICK(window->findChild<QPushButton *>("optiongeneral"));
        ORVANE_CLICK(window->findChild<QPushButton *>("Command2"));
        ChangePasswordWindow *change = options.changeWindow();
        QVERIFY(change->isVisible());
        QVERIFY(window->isVisible());
        ORVANE_TYPE(change->findChild<QLineEdit *>("Text1"), QStringLiteral("velkandor"));
        ORVANE_TYPE(change->findChild<QLineEdit *>("Text2"), QStringLiteral("sésame"));
        ORVANE_TYPE(change->findChild<QLineEdit *>("Text3"), QStringLiteral("sésame"));
        window->hide();
        ORVANE_CLICK(change->findChild<QPushButton *>("Command1"));
        QVERIFY(!change->isVisible());
        QVERIFY(window->isVisible()); // shown again after the change
        QCOMPARE(dialogs.messages(), QStringList{QStringLiteral("modification enregistrée")});

        // Next time: the new password, and the same windows as before.
        ORVANE_CLICK(window->findChild<QPushButton *>("Command1"));
        options.openPasswordWindow();
        QCOMPARE(options.passwordWindow(), password);
        QCOMPARE(password->passwordBox()->text(), QString());
        ORVANE_TYPE(password->passwordBox(), QStringLiteral("velkandor"));
        ORVANE_CLICK(password->findChild<QPushButton *>("Command1"));
        QVERIFY(!window->isVisible());
        QCOMPARE(dialogs.messages().last(), QStringLiteral("mot de passe incorrect, ré-essayer !"));
        password->passwordBox()->clear();
        ORVANE_TYPE(password->passwordBox(), QStringLiteral("sésame"));
        ORVANE_CLICK(password->findChild<QPushButton *>("Command1"));
        QCOMPARE(options.optionsWindow(), window);
        QVERIFY(window->isVisible());
        // The page shown last is kept.
        QVERIFY(window->findChild<QCheckBox *>("Check1")->isVisible());
    }
};

QTEST_MAIN(OptionsControllerTest)
#include "optionscontroller_test.moc"
