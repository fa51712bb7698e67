#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace orvane {

class RecordSource;

// The sheet the record commands act on, as its number was stored by the
// last opening of a sheet (application "pageencours", section "pgcours",
// key "page"): 0 return, 1 loan, 2 calls, 3 rental, 4 sale.
namespace activesheet {

// Reads the number afresh. With `defaultZero` an absent key counts as 0;
// without it an absent key gives no number. A stored text that is not a
// whole number gives no number either. The result may lie outside 0..4.
std::optional<int> read(bool defaultZero);

// Whether `n` names one of the five sheets.
inline bool isSheet(std::optional<int> n) { return n && *n >= 0 && *n <= 4; }

} // namespace activesheet

// A sheet as the commands reach it: its window and its record source. The
// provider creates the sheet, hidden, when it does not exist yet, and never
// shows it. Both pointers are null when the sheet cannot be had.
struct SheetHandle {
    QWidget *window = nullptr;
    RecordSource *source = nullptr;
};

} // namespace orvane
