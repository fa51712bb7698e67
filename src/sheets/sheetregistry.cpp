#include "sheets/sheetregistry.h"

#include "data/recordsource.h"
#include "data/schema.h"
#include "sheets/sheetdatabase.h"
#include "sheets/labelplate.h"
#include "sheets/sheetfacts.h"
#include "sheets/sheetwindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>

namespace orvane {

SheetRegistry::SheetRegistry(QMdiArea *area, QObject *owner) : QObject(owner), area_(area)
{
    setObjectName(QStringLiteral("sheetRegistry"));
}

SheetRegistry::~SheetRegistry()
{
    // Sheets outside an MDI area have no other owner.
    for (const QPointer<SheetWindow> &w : sheets_) {
        if (w && !w->parent())
            delete w.data();
    }
}

SheetRegistry *SheetRegistry::of(QWidget *mainWindow)
{
    if (!mainWindow)
        return nullptr;
    if (auto *existing = mainWindow->findChild<SheetRegistry *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto *area = mainWindow->findChild<QMdiArea *>();
    if (!area)
        return nullptr;
    // A sheet keeps its size in twips; in a main window smaller than the
    // sheet the area scrolls to the rest of it.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return new SheetRegistry(area, mainWindow);
}

SheetWindow *SheetRegistry::existing(int number) const
{
    if (number < 0 || number >= sheet::Count)
        return nullptr;
    return sheets_[number];
}

SheetWindow *SheetRegistry::sheet(int number)
{
    const SheetFacts *facts = sheetFacts(number);
    if (!facts)
        return nullptr;
    if (sheets_[number])
        return sheets_[number];

    auto *window = new SheetWindow(*facts);
    plateLabels(window);
    if (area_) {
        QMdiSubWindow *frame = area_->addSubWindow(window);
        // The frame's close button hides the sheet; it is never deleted.
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        // No toolkit logo in the frame's corner.
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        frame->setWindowIcon(QIcon(blank));
        frame->adjustSize();
        frame->hide();
    } else {
        window->hide();
    }
    sheets_[number] = window;

    if (facts->loadsOnCreation) {
        // The record source gets its path before the first refresh, so the
        // first opening of a run finds its database.
        RecordSource &source = window->recordSource();
        source.setDatabaseName(sheetDatabasePath(*facts));
        source.setRecordSource(schema::wholeTableStatement(sheetTable(*facts)));
        source.Refresh();
    }
    return window;
}

} // namespace orvane
