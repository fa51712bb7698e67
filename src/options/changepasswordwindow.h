#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace orvane {

// `changepasse`: replaces the options password. A top-level window with an
// empty caption, created once and afterwards only hidden and shown; its three
// boxes keep what was typed last.
//
// "ok" runs its checks in order and the first that fails ends the click with
// its message: the old password ("ancien mot de passe incorrect"), the two
// new entries being equal ("Deux saisies différentes !"), the new password
// being non-empty ("Veuillez vérifier votre saisie"). When all pass, the new
// password's digest is stored, "modification enregistrée" is shown, the
// window hides and emits changed(), on which the owner shows the options
// window.
class ChangePasswordWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChangePasswordWindow(QWidget *owner = nullptr);

    // Longest password the boxes accept.
    static constexpr int kMaxLength = 10;

signals:
    void changed();

private:
    void onOk();

    QLineEdit *text1_;
    QLineEdit *text2_;
    QLineEdit *text3_;
    QPushButton *command1_;
};

} // namespace orvane
