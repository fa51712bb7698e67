#include "app/appicon.h"

static void initAppIcon()
{
    Q_INIT_RESOURCE(appicon);
}

namespace orvane {

QString desktopId()
{
    return QStringLiteral("org.orvane.OrvanePro");
}

QIcon applicationIcon()
{
    // The resource lives in a static library: it is registered explicitly,
    // or the linker may leave it out of the program.
    initAppIcon();
    QIcon icon;
    for (int size : {48, 128, 256})
        icon.addFile(QStringLiteral(":/app/icons/%1-%2.png").arg(desktopId()).arg(size), QSize(size, size));
    return icon;
}

} // namespace orvane
