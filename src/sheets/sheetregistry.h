#pragma once

#include <QObject>
#include <QPointer>

#include <array>

#include "sheets/sheetwindow.h"

class QMdiArea;
class QWidget;

namespace orvane {


// Gives each of the five sheets on its first use and the same window ever
// after. A sheet is created hidden inside the main window's MDI area; it is
// never destroyed before the main window.
//
// Creating the return sheet runs its load step once: its record source
// receives the service database path (setting `cheminbase`, or the built-in
// path), selects "SELECT * FROM orvane2001 " and refreshes. If that refresh
// fails, sheet() throws jet::Error; the window exists from then on and the
// load step is not run again. Every other creation cannot fail.
//
// The main window owns the registry (a child QObject); the opening of a
// sheet, the record commands and the options find it with of().
class SheetRegistry : public QObject {
    Q_OBJECT
public:
    // `area` receives the sheets; `owner` (usually the main window) owns the
    // registry.
    SheetRegistry(QMdiArea *area, QObject *owner);
    ~SheetRegistry() override;

    // The registry of a main window: the one it owns, or a new one over its
    // first QMdiArea. nullptr when the window holds no QMdiArea.
    static SheetRegistry *of(QWidget *mainWindow);

    // The sheet with this active-sheet number, created on first use; nullptr
    // when the number names no sheet. Throws jet::Error when the creation of
    // the return sheet fails in its load step (see above).
    SheetWindow *sheet(int number);
    // The sheet if it was created already, else nullptr. Never creates.
    SheetWindow *existing(int number) const;

    QMdiArea *area() const { return area_; }

private:
    QMdiArea *area_;
    // Guarded: the MDI area may delete its sheets before the registry goes.
    std::array<QPointer<SheetWindow>, 5> sheets_{};
};

} // namespace orvane
