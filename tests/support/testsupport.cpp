/*
 * Gives every test binary an isolated environment and helpers that act as a user does. A static
 * HermeticEnvironment, forced into existence by kReady during static initialisation, creates a
 * temporary root, points HOME and the XDG variables at folders inside it, and sets SettingsStore
 * to its config folder. The folder accessors all derive from that root. The other helpers type
 * text, log in and tear down windows.
 */
#include "testsupport.h"

#include "app/loginwindow.h"
#include "app/mainwindow.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

namespace orvane::test {

namespace {

// Set up before main() so that nothing (Qt included) sees the real HOME.
struct HermeticEnvironment {
    // Held by pointer, so the folder lives until static destruction at exit and is removed then.
    std::unique_ptr<QTemporaryDir> dir;

    HermeticEnvironment()
    {
        // QTemporaryDir replaces the XXXXXX suffix with a unique name, so test binaries running in
        // parallel do not share a root.
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath()
                                              + QStringLiteral("/orvane-test-XXXXXX"));
        const QString root = dir->path();
        const struct {
            const char *variable;
            const char *folder;
        } folders[] = {
            {"HOME", "home"},
            {"XDG_CONFIG_HOME", "home/.config"},
            {"XDG_DATA_HOME", "home/.local/share"},
            {"XDG_CACHE_HOME", "home/.cache"},
            {"XDG_STATE_HOME", "home/.local/state"},
            {"XDG_RUNTIME_DIR", "runtime"},
            {"XDG_DATA_DIRS", "system/share"},
            {"XDG_CONFIG_DIRS", "system/etc/xdg"},
        };
        for (const auto &f : folders) {
            const QString path = root + QLatin1Char('/') + QLatin1String(f.folder);
            QDir().mkpath(path);
            // QFile::encodeName puts the paths into the local 8-bit encoding the environment
            // expects.
            qputenv(f.variable, QFile::encodeName(path));
        }
        // Qt expects XDG_RUNTIME_DIR to be owner-only and warns otherwise, so the folder is
        // narrowed to 0700.
        QFile::setPermissions(root + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Only a default: a platform the caller already chose is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        SettingsStore::setFolder(root + QStringLiteral("/home/.config"));
    }
};

HermeticEnvironment &environment()
{
    // A function-local static, built on the first call. Every accessor goes through here, so the
    // set-up also happens for code that runs before kReady.
    static HermeticEnvironment env;
    return env;
}

// Forces the set-up before main().
const bool kReady = (environment(), true);

} // namespace

QString rootFolder()
{
    return environment().dir->path();
}

QString configFolder()
{
    return rootFolder() + QStringLiteral("/home/.config");
}

QString dataFolder()
{
    return rootFolder() + QStringLiteral("/home/.local/share");
}

QString systemDataFolder()
{
    return rootFolder() + QStringLiteral("/system/share");
}

void clearSettings()
{
    // Removes only the application's OrvanePro folder under the settings store, leaving the rest
    // of the hermetic config in place.
    QDir(SettingsStore::folder() + QStringLiteral("/OrvanePro")).removeRecursively();
}

void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        // ASCII characters go through keyClick as real keys; any other character is sent as a text
        // event with Key_unknown.
        if (c.unicode() < 0x80)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

orvane::MainWindow *logIn(const QString &name)
{
    auto *login = new LoginWindow;
    login->show();
    // Each failure returns nullptr instead of failing the test, so the check is left to the
    // caller.
    if (!QTest::qWaitForWindowExposed(login))
        return nullptr;
    auto *box = login->findChild<QLineEdit *>(QStringLiteral("entreesaisie"));
    auto *ok = login->findChild<QPushButton *>(QStringLiteral("okutilisateur"));
    if (!box || !ok)
        return nullptr;
    box->setFocus();
    typeText(box, name);
    QTest::mouseClick(ok, Qt::LeftButton);
    // MainWindow::instance() is null when the login made no main window, and that null is returned
    // as is.
    MainWindow *main = MainWindow::instance();
    if (main && !QTest::qWaitForWindowExposed(main))
        return nullptr;
    return main;
}

void destroyAllWindows()
{
    // Deleting one window may delete others it owns; guard every pointer.
    QList<QPointer<QWidget>> windows;
    // Copied into guarded pointers first, since deleting one window can delete others still in the
    // list.
    for (QWidget *w : QApplication::topLevelWidgets())
        windows << w;
    for (const QPointer<QWidget> &w : windows) {
        // Children of another window go with their owner.
        if (w && !w->parentWidget())
            delete w.data();
    }
    // Runs the pending deleteLater requests now, so objects scheduled for deletion during teardown
    // are gone before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace orvane::test
