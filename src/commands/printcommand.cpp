/*
 * Prints the active sheet. print() shows the printer dialog first, then reads the sheet number,
 * gets the window from the provider and hands it to printWindowImage. Every failing step returns
 * false without a message.
 */
#include "commands/printcommand.h"

#include "commands/windowprint.h"
#include "platform/dialogs.h"

#include <QPrinter>

#include <exception>

namespace orvane {

PrintCommand::PrintCommand(SheetProvider sheets, QWidget *dialogParent, QObject *parent)
    : QObject(parent), sheets_(std::move(sheets)), dialogParent_(dialogParent)
{
}

bool PrintCommand::print()
{
    try {
        QPrinter printer(QPrinter::HighResolution);
        if (!Dialogs::instance().choosePrinter(dialogParent_, &printer))
            return false;
        // Unlike the mail command, an absent key here means no sheet, so nothing prints.
        const std::optional<int> n = activesheet::read(false);
        if (!activesheet::isSheet(n) || !sheets_)
            return false;
        const SheetHandle h = sheets_(*n);
        return h.window && printWindowImage(h.window, &printer);
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace orvane
