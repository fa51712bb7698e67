/*
 * Builds the options password prompt at fixed layout coordinates and checks what is typed when
 * "ok" is pressed. open() empties the box before each showing, so an earlier attempt never carries
 * over. onOk() reads the current password through OptionsPassword and refuses an empty or
 * non-matching entry with a message. On success it rewrites a clear-text stored password as a
 * digest, then hides the prompt and emits accepted().
 */
#include "options/passwordwindow.h"

#include "options/optionspassword.h"
#include "options/passwordbox.h"
#include "platform/layout.h"
#include "platform/dialogs.h"
#include "settings/settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace orvane {

PasswordWindow::PasswordWindow(QWidget *owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("optionpassorv"));
    // The windows' standard small font, which their layouts are drawn for.
    setFont(layout::font(QStringLiteral("MS Sans Serif"), 8.25));
    setWindowTitle(QStringLiteral("Mot de passe"));
    setFixedSize(layout::size(3420, 2010));

    label1_ = new QLabel(QStringLiteral("Veuillez entrer le mot de passe :"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setAlignment(Qt::AlignCenter);
    label1_->setGeometry(layout::rect(240, 360, 2895, 255));

    passoption_ = new QLineEdit(this);
    passoption_->setObjectName(QStringLiteral("passoption"));
    maskWithStars(passoption_);
    passoption_->setGeometry(layout::rect(240, 720, 2895, 285));
    label1_->setBuddy(passoption_);

    command1_ = new QPushButton(QStringLiteral("ok"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setGeometry(layout::rect(1320, 1440, 615, 375));
    command1_->setDefault(true);

    setTabOrder(passoption_, command1_);
    connect(command1_, &QPushButton::clicked, this, &PasswordWindow::onOk);
    // Enter in the box presses "ok".
    connect(passoption_, &QLineEdit::returnPressed, command1_, &QPushButton::click);
}

void PasswordWindow::open()
{
    passoption_->clear();
    show();
    raise();
    activateWindow();
    // Focus is set after activation so that typing goes into the box at once.
    passoption_->setFocus();
}

void PasswordWindow::onOk()
{
    const QString current = OptionsPassword::current();
    const QString typed = passoption_->text();
    // An empty entry is refused before any comparison, whatever is stored.
    if (typed.isEmpty() || !OptionsPassword::matches(typed, current)) {
        Dialogs::instance().message(this, QStringLiteral("mot de passe incorrect, ré-essayer !"));
        return;
    }
    // A password left in clear by an earlier installation is replaced by its
    // digest as soon as it has been proved.
    const QString raw = settings::storedPassword();
    if (!raw.isEmpty() && !OptionsPassword::isDigest(raw)) {
        const QString d = OptionsPassword::digest(typed);
        // If digest() gives back an empty string, the clear value stays stored rather than being
        // overwritten with nothing.
        if (!d.isEmpty())
            settings::setStoredPassword(d);
    }
    // The window is hidden before the signal, so the owner's handler, which shows the options
    // window, runs with this prompt already gone.
    hide();
    emit accepted();
}

} // namespace orvane
