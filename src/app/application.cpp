#include "app/application.h"

#include <QApplication>

namespace orvane {

int runApplication(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return app.exec();
}

} // namespace orvane
