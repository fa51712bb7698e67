#include "app/features.h"

#include "app/mainwindow.h"
#include "app/sheetopener.h"
#include "app/installcommands.h"

namespace orvane {

void installFeatures(MainWindow &window)
{
    // One line per feature below.
    (void)window;
    installSheetOpeners(&window);
    installCommandsAndOptions(window);
}

} // namespace orvane
