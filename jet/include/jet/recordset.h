#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jet/schema.h"
#include "jet/value.h"

namespace jet {

// Identifies one row of one table for as long as the database is open:
// the page and row slot where the row was first found (a row moved by a
// later update keeps its bookmark through the redirect Jet leaves behind).
struct Bookmark {
    std::uint32_t page = 0;
    std::uint16_t slot = 0;
    bool operator==(const Bookmark &) const = default;
    bool operator<(const Bookmark &o) const {
        return page != o.page ? page < o.page : slot < o.slot;
    }
};

// The rows a query selected, in table order, with a cursor.
//
// The cursor is "before first" after creation when the set is empty,
// otherwise on the first row. Moving past either end leaves it on no row
// (bof()/eof() true); current() then throws NoCurrentRow.
// Rows are read lazily; the set holds bookmarks, so memory grows with the
// rows touched.
class RecordSet {
public:
    virtual ~RecordSet();

    virtual const std::string &tableName() const = 0;
    virtual const std::vector<Column> &columns() const = 0;

    virtual bool empty() = 0;       // no row selected
    virtual bool bof() const = 0;   // before the first row
    virtual bool eof() const = 0;   // after the last row

    virtual void moveFirst() = 0;
    virtual void moveLast() = 0;
    virtual void moveNext() = 0;    // from the last row: eof
    virtual void movePrevious() = 0; // from the first row: bof

    virtual const Row &current() = 0;        // throws NoCurrentRow
    virtual Bookmark bookmark() const = 0;   // throws NoCurrentRow
    virtual void moveTo(Bookmark b) = 0;     // throws NoCurrentRow if b is not in the set

    // Keeps the set in step with writes made through the Database:
    // a row inserted by this record source joins the set at its end, a
    // deleted one leaves it (the cursor then stays on no row), an updated
    // one is read again.
    virtual void rowInserted(Bookmark b) = 0;
    virtual void rowDeleted(Bookmark b) = 0;
    virtual void rowUpdated(Bookmark b) = 0;

protected:
    RecordSet() = default;
};

} // namespace jet
