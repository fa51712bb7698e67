#pragma once

// What shows a record source's current record to the user: a window's
// bound boxes. The record source loads it with the current record, asks it
// for what was typed and tells it when that is stored; it never touches a
// widget itself. The sheets' bound boxes (sheets/boundboxes.h) are one.

#include "jet/jet.h"

namespace orvane {

class RecordView {
public:
    virtual ~RecordView() = default;

    // Matches every field shown to a column of `table` (without regard to
    // case); throws jet::Error(NoSuchColumn) for a field the table lacks.
    virtual void resolve(const jet::TableInfo &table) = 0;
    // Shows `row` of the resolved table, or empty fields for nullptr, and
    // clears every changed mark.
    virtual void load(const jet::Row *row) = 0;
    // The changed fields (every field with `all`) as the engine takes them:
    // column name -> typed text, or NULL for an emptied field.
    virtual jet::FieldValues values(bool all) const = 0;
    // Whether a field other than a label was changed (typed into).
    virtual bool typedInto() const = 0;
    // Whether any field, labels included, was changed.
    virtual bool changed() const = 0;
    // What the fields show now counts as stored: the marks are cleared.
    virtual void clearMarks() = 0;
};

}  // namespace orvane
