/*
 * Builds the fixed-size login form by hand, placing each control at coordinates converted by the
 * layout helpers, and runs the login procedure when the user confirms. Pressing Return in the name
 * box clicks the ok button, so both routes go through accept(), which checks the name, stores it,
 * creates and shows the main window and hides the login.
 */
#include "app/loginwindow.h"

#include "app/displayflags.h"
#include "app/mainwindow.h"
#include "data/schema.h"
#include "platform/dialogs.h"
#include "platform/layout.h"
#include "settings/settings.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QPushButton>

namespace orvane {

LoginWindow::LoginWindow(QWidget *parent) : QMainWindow(parent)
{
    auto *client = new QWidget(this);
    setCentralWidget(client);
    setObjectName(QStringLiteral("session"));
    setWindowTitle(QStringLiteral("Orvane PRO"));
    // Sizes and positions here go through layout::size and layout::rect, so the numbers keep the
    // same units as the main window's twip tables.
    setFixedSize(layout::size(2610, 3030));

    using layout::font;
    using layout::rect;

    auto *title = new QLabel(QStringLiteral("ORVANE PRO"), client);
    title->setObjectName(QStringLiteral("Label1"));
    title->setFont(font(QStringLiteral("Short Hand"), 18, {.bold = true}));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setGeometry(rect(60, 120, 2490, 1080));
    // The label's own palette is copied and only its text colour is changed to pure blue, so the
    // other colour roles stay as they were.
    QPalette blue = title->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    title->setPalette(blue);

    auto *prompt = new QLabel(QStringLiteral("Nom d'utilisateur :"), client);
    prompt->setObjectName(QStringLiteral("nomutilisateur"));
    prompt->setFont(font(QStringLiteral("MS Sans Serif"), 9.75, {.bold = true}));
    prompt->setGeometry(rect(120, 1320, 2370, 315));

    name_ = new QLineEdit(client);
    name_->setObjectName(QStringLiteral("entreesaisie"));
    name_->setGeometry(rect(120, 1740, 2370, 360));
    // Every new record stores the name in its author field.
    name_->setMaxLength(kAuthorLength);
    prompt->setBuddy(name_);

    auto *ok = new QPushButton(QStringLiteral("ok"), client);
    ok->setObjectName(QStringLiteral("okutilisateur"));
    ok->setGeometry(rect(780, 2340, 1050, 420));
    ok->setDefault(true);
    // The lambda drops accept()'s return value, which the clicked signal has no use for.
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    // Return in the name box clicks ok, so the keyboard route shows the button press and runs the
    // same accept().
    connect(name_, &QLineEdit::returnPressed, ok, &QPushButton::click);

    // The name box comes first in the tab order and has the focus.
    setTabOrder(name_, ok);
    name_->setFocus();
}

MainWindow *LoginWindow::accept()
{
    const QString name = name_->text();
    // Only the empty string is refused; a name made only of spaces passes and is stored.
    if (name.isEmpty()) {
        Dialogs::instance().message(this, QStringLiteral("Veuillez entrer votre nom svp "));
        return nullptr;
    }
    settings::setUserName(name);

    MainWindow *main = MainWindow::create();
    // The login is hidden, not closed or deleted, so it stays alive for the rest of the run.
    hide();

    // The flags are applied before the window is shown, so a hidden button never appears first.
    applyDisplayFlags(*main, storedDisplayFlags());

    // The window covers the screen's work area even where no window manager
    // answers the request to maximise it.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        main->setGeometry(screen->availableGeometry());
    main->showMaximized();
    return main;
}

} // namespace orvane
