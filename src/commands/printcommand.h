#pragma once

#include "commands/activesheet.h"

#include <QObject>

#include <functional>

namespace orvane {

// The menu's "Imprimer": after the printer dialog, prints the image of the
// active sheet's window (shown or hidden) on one page of the chosen printer.
// Everything that goes wrong ends the command silently: a cancelled dialog,
// no active-sheet number stored, a number outside 0..4, a printing error.
class PrintCommand : public QObject {
    Q_OBJECT
public:
    using SheetProvider = std::function<SheetHandle(int sheetNumber)>;

    PrintCommand(SheetProvider sheets, QWidget *dialogParent, QObject *parent = nullptr);

    // "Imprimer". Returns true when a page was printed.
    bool print();

private:
    SheetProvider sheets_;
    QWidget *dialogParent_;
};

} // namespace orvane
