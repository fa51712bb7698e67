#pragma once

#include <QMainWindow>

class QLineEdit;
class QPushButton;

namespace orvane {

class MainWindow;

// The login window `session`, the first window of every run. "ok"
// (`okutilisateur`) accepts any name but the empty one: it stores the name
// as the current user, creates the main window, applies the stored choice
// of toolbar buttons and status bar, hides itself for good and shows the
// main window.
//
// A main window of its own, so that screen readers announce it as a window;
// the name box holds no more than an author field stores.
class LoginWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit LoginWindow(QWidget *parent = nullptr);

    // The login procedure behind "ok". Returns the main window it showed, or
    // nullptr when the name was refused.
    MainWindow *accept();

private:
    QLineEdit *name_;
};

} // namespace orvane
