#include "app/loginwindow.h"

#include "app/mainwindow.h"
#include "platform/dialogs.h"
#include "platform/layout.h"
#include "settings/settingsstore.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace orvane {

namespace {

void applyFlag(QWidget *widget, const char *key, int def)
{
    if (!widget)
        return;
    switch (SettingsStore::ReadFlag(QString::fromUtf8(key), def)) {
    case Flag::On:
        widget->setVisible(true);
        break;
    case Flag::Off:
        widget->setVisible(false);
        break;
    case Flag::Neither:
        break;
    }
}

} // namespace

LoginWindow::LoginWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("session"));
    setWindowTitle(QStringLiteral("Orvane PRO"));
    setFixedSize(layout::size(2610, 3030));

    using layout::font;
    using layout::rect;

    auto *title = new QLabel(QStringLiteral("ORVANE PRO"), this);
    title->setObjectName(QStringLiteral("Label1"));
    title->setFont(font(QStringLiteral("Short Hand"), 18, {.bold = true}));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setGeometry(rect(60, 120, 2490, 1080));
    QPalette blue = title->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    title->setPalette(blue);

    auto *prompt = new QLabel(QStringLiteral("Nom d'utilisateur :"), this);
    prompt->setObjectName(QStringLiteral("nomutilisateur"));
    prompt->setFont(font(QStringLiteral("MS Sans Serif"), 9.75, {.bold = true}));
    prompt->setGeometry(rect(120, 1320, 2370, 315));

    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("entreesaisie"));
    name_->setGeometry(rect(120, 1740, 2370, 360));
    prompt->setBuddy(name_);

    auto *ok = new QPushButton(QStringLiteral("ok"), this);
    ok->setObjectName(QStringLiteral("okutilisateur"));
    ok->setGeometry(rect(780, 2340, 1050, 420));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(name_, &QLineEdit::returnPressed, ok, &QPushButton::click);

    // The name box comes first in the tab order and has the focus.
    setTabOrder(name_, ok);
    name_->setFocus();
}

MainWindow *LoginWindow::accept()
{
    const QString name = name_->text();
    if (name.isEmpty()) {
        Dialogs::instance().message(this, QStringLiteral("Veuillez entrer votre nom svp "));
        return nullptr;
    }
    SettingsStore::SaveSetting(QStringLiteral("option"), QStringLiteral("option"),
                               QStringLiteral("util"), name);

    MainWindow *main = MainWindow::create();
    hide();

    applyFlag(main->toolButton(QStringLiteral("Command2")), "affichepret", 1);
    applyFlag(main->toolButton(QStringLiteral("Command3")), "afficheretour", 1);
    applyFlag(main->toolButton(QStringLiteral("Gestionappels")), "afficheappels", 1);
    applyFlag(main->toolButton(QStringLiteral("location")), "nomlocation", 1);
    applyFlag(main->toolButton(QStringLiteral("vente")), "nomvente", 1);
    applyFlag(main->statusBar(), "status", 0);

    // The window covers the screen's work area even where no window manager
    // answers the request to maximise it.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        main->setGeometry(screen->availableGeometry());
    main->showMaximized();
    return main;
}

} // namespace orvane
