#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

// `optionpassorv`, captioned "Mot de passe": asks for the options password
// before the options window opens. A top-level window, created once and
// afterwards only hidden and shown.
//
// Its "ok" compares the typed text with the stored password
// (OptionsPassword); on a match it hides itself and emits accepted(), on
// which the owner fills and shows the options window. On a mismatch it shows
// "mot de passe incorrect, ré-essayer !" and stays open with the typed text.
class PasswordWindow : public QWidget {
    Q_OBJECT
public:
    explicit PasswordWindow(QWidget *owner = nullptr);

    // Empties the box and shows the window (menu "Option").
    void open();

    QLineEdit *passwordBox() const { return passoption_; }

signals:
    void accepted();

private:
    void onOk();

    QLabel *label1_;
    QLineEdit *passoption_;
    QPushButton *command1_;
};

} // namespace orvane
