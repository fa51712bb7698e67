#include "app/features.h"

#include "app/mainwindow.h"

namespace orvane {

void installFeatures(MainWindow &window)
{
    // One line per feature below.
    (void)window;
}

} // namespace orvane
