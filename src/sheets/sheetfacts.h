#pragma once

#include "settings/settings.h"

#include <QString>

#include <array>
#include <span>

namespace orvane {

struct TableInfo;

// The facts that set one sheet apart from the four others. Everything that
// acts on "a sheet" - opening it, hiding it, its navigation buttons and date
// check, its load step, the record commands - reads this one table instead of
// keeping a copy per sheet. Field lists and statements are not here: they
// belong to the database schema (data/schema.h).

// One date box read by the date check, and whether its empty text stands for
// the open end of a period.
struct DateBoxFact {
    const char *box;
    bool openEndIfEmpty;
};

// Two date boxes that must be in order: start on or before end.
struct DatePairFact {
    const char *start;
    const char *end;
};

// The four moves of the navigation buttons, in the order of the buttons.
enum class Move { First, Previous, Next, Last };

// What the picture control `Image1` holds when the sheet is created.
enum class StoredPicture { None, Equipment };

struct SheetFacts {
    int number;                  // active-sheet number, "0" to "4" in the store
    const char *window;          // objectName of the sheet window
    const char *caption;         // window title
    std::array<int, 3> hides;    // sheets hidden by its opening, in order; -1 ends
    const char *titleLabel;      // title label, shown or hidden by its flag
    settings::DisplayFlag titleFlag; // shows or hides the title label
    const char *errorMessage;    // message of a failed opening
    std::array<const char *, 4> moveButtons; // first, previous, next, last
    const char *closeButton;     // "Fermer"
    const char *authorLabel;     // bound label naming who created the record
    std::array<DateBoxFact, 3> dateBoxes; // unused entries have box == nullptr
    std::array<DatePairFact, 2> datePairs; // in test order; unused: start == nullptr
    StoredPicture image1;        // picture stored in `Image1`
    bool storedBackground;       // window carries a background picture of its own
    const char *maintenanceButton; // "maintenu ?" or nullptr
    const char *serialBox;       // box read by the maintenance lookup, or nullptr
    const char *equipmentBox;    // box copied by the maintenance lookup, or nullptr
    bool loadsOnCreation;        // selects its whole table once when created
    const char *flagButton;      // "ok" applying the contract flag, or nullptr
    const char *flagBox;         // box holding the contract flag, or nullptr
    std::array<const char *, 2> flagDates; // boxes shown or hidden by the flag
};

// Active-sheet numbers.
namespace sheet {
inline constexpr int Return = 0;
inline constexpr int Loan = 1;
inline constexpr int Calls = 2;
inline constexpr int Rental = 3;
inline constexpr int Sale = 4;
inline constexpr int Count = 5;
} // namespace sheet

// The five sheets, indexed by their active-sheet number.
std::span<const SheetFacts, sheet::Count> allSheetFacts();

// The facts of one sheet, or nullptr when `number` names no sheet.
const SheetFacts *sheetFacts(int number);

// The facts of the sheet whose window has this objectName, or nullptr.
const SheetFacts *sheetFactsOfWindow(const QString &window);

// The table the sheet edits, with its record source, bound boxes and
// statements (data/schema.h).
const TableInfo &sheetTable(const SheetFacts &facts);

} // namespace orvane
