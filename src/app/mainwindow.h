#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QMdiArea;
class QPushButton;
class QToolBar;

namespace orvane {

class AboutWindow;
class StatusBar;

// The main window `parent`: the multiple-document area holding the sheets,
// the toolbar `Toolbar1` of thirteen buttons, the menus and the status bar
// `StatusBar1`. There is one per run, created by the login; instance()
// reaches it from everywhere (commands, sheets, options).
//
// The window wires only what belongs to it: the quit button and menu item
// and the About window. The other buttons and menu items get their work
// from installFeatures() (app/features.h); until then they do nothing.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Toolbar buttons, by objectName, in their left-to-right order.
    static const QStringList &toolButtonNames();

    // Creates the main window hidden, with every feature installed. Use this
    // rather than the constructor, which leaves the feature buttons idle.
    static MainWindow *create();

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The main window of this run, or nullptr before the login created it
    // (or after it was destroyed, in tests).
    static MainWindow *instance();

    QMdiArea *mdiArea() const { return mdiArea_; }
    QToolBar *toolBar() const { return toolBar_; }
    StatusBar *statusBarWidget() const { return statusBar_; }
    // A toolbar button or menu item by objectName; nullptr for an unknown one.
    QPushButton *toolButton(const QString &objectName) const;
    QAction *menuAction(const QString &objectName) const;

    // The About window, created hidden on first use.
    AboutWindow *aboutWindow();
    // "A propos de": shows the About window (one per run).
    void showAbout();

    // Ends the application. Typing not yet written on a sheet is never
    // dropped without the user's say: for each such sheet the user saves it,
    // leaves it, or stays (then nothing ends). Otherwise nothing is asked.
    static void quit();
    // Replaces what quit() does (tests, which must go on running); an empty
    // function restores the real one.
    static void setQuitAction(std::function<void()> action);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Asks about each sheet's unsaved typing; true when the run may end.
    bool settlePendingTyping();
    void buildToolBar();
    void buildMenus();

    QMdiArea *mdiArea_;
    QToolBar *toolBar_ = nullptr;
    StatusBar *statusBar_;
    QPointer<AboutWindow> about_;
};

} // namespace orvane
