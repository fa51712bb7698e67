#pragma once
// Helpers shared by the Qt tests.
//
// Every test binary runs in a hermetic environment of its own, set up before
// main(): HOME and the XDG folders point into a temporary folder, so the
// settings store, QStandardPaths and Qt's own files never touch the user's.
// The settings store writes to configFolder(); the user's data folder is
// dataFolder() (databases under orvanepro/, pictures under orvane/); the
// system data folder holding the application's own pictures is
// systemDataFolder(). QT_QPA_PLATFORM defaults to offscreen.

#include <QAbstractButton>
#include <QAction>
#include <QString>
#include <QTest>
#include <QWidget>

namespace orvane {
class MainWindow;
}

namespace orvane::test {

QString rootFolder();
QString configFolder();
QString dataFolder();
QString systemDataFolder();

// Removes every setting (the INI files of the settings store), so that a
// test starts from a fresh installation.
void clearSettings();

// Types `text` into `w` key by key; letters beyond ASCII (accents, €) are
// sent as text events, which QTest::keyClicks cannot do.
void typeText(QWidget *w, const QString &text);

// Starts a run as a user does: shows the login window, types `name` and
// clicks "ok". Returns the main window the login showed, or nullptr.
// Features are installed as in the application.
orvane::MainWindow *logIn(const QString &name = QStringLiteral("Testeur"));

// Closes and deletes every top-level window (the main window, the login
// window, sheets and dialogs), so that the next test starts a fresh run.
void destroyAllWindows();

} // namespace orvane::test

// Acting as a user can: only on a widget that is shown and enabled (QTest
// would happily click a hidden button). These fail the current test when the
// widget is missing, hidden or disabled.
#define ORVANE_CLICK(widget)                                                                  \
    do {                                                                                      \
        QAbstractButton *orvane_b_ = (widget);                                                \
        QVERIFY2(orvane_b_, "button not found: " #widget);                                    \
        QVERIFY2(orvane_b_->isVisible() && orvane_b_->isEnabled(),                            \
                 "button a user cannot click: " #widget);                                     \
        QTest::mouseClick(orvane_b_, Qt::LeftButton);                                         \
    } while (0)

#define ORVANE_TYPE(widget, text)                                                             \
    do {                                                                                      \
        QWidget *orvane_w_ = (widget);                                                        \
        QVERIFY2(orvane_w_, "widget not found: " #widget);                                    \
        QVERIFY2(orvane_w_->isVisible() && orvane_w_->isEnabled(),                            \
                 "widget a user cannot type into: " #widget);                                 \
        orvane::test::typeText(orvane_w_, (text));                                            \
    } while (0)

// A menu item is reachable when it is visible and enabled.
#define ORVANE_TRIGGER(action)                                                                \
    do {                                                                                      \
        QAction *orvane_a_ = (action);                                                        \
        QVERIFY2(orvane_a_, "menu item not found: " #action);                                 \
        QVERIFY2(orvane_a_->isVisible() && orvane_a_->isEnabled(),                            \
                 "menu item a user cannot choose: " #action);                                 \
        orvane_a_->trigger();                                                                 \
    } while (0)
