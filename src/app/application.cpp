#include "app/application.h"

#include "app/appicon.h"
#include "app/loginwindow.h"
#include "platform/translations.h"

#include <QApplication>

namespace orvane {

int runApplication(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane-pro"));
    QApplication::setOrganizationName(QStringLiteral("OrvanePro"));
    QApplication::setApplicationVersion(QStringLiteral("2.00"));
    // Every window shows the application's icon; the desktop file name lets
    // a desktop match the windows to the installed menu entry.
    QApplication::setWindowIcon(applicationIcon());
    QGuiApplication::setDesktopFileName(desktopId());
    installFrenchQtTexts();

    // The windows live until the process ends; quitting leaves the event
    // loop without closing or saving anything.
    auto *login = new LoginWindow;
    login->show();
    return app.exec();
}

} // namespace orvane
