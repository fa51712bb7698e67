// A WHERE clause bound to a table: each condition resolved to a column and
// its literal converted once, then tested against stored rows.
//
// Text equality follows Access: without regard to case. A literal that
// cannot be compared with the column's type is refused when the filter is
// built (Error Conversion), not while rows are read.
#pragma once

#include <vector>

#include "catalog/tdef.h"
#include "page/pager.h"
#include "sql/select.h"
#include "util/span.h"
#include "value/text.h"

namespace jet::sql {

class Filter {
public:
    Filter() = default;
    // Throws NoSuchColumn or Conversion.
    Filter(const Select &select, const catalog::TableDef &def);

    bool empty() const { return terms_.empty(); }
    bool matches(util::ByteView row, const catalog::TableDef &def, Format f,
                 const value::CodePage &cp, page::Pager &pager) const;

    struct Term {
        int column = 0;                 // position in def.columns
        Condition::Kind kind = Condition::Kind::Equals;
        bool textCompare = true;
        std::string folded;             // text compare: folded literal
        std::string text;               // literal as written
        double number = 0;              // numeric compare
    };
    const std::vector<Term> &terms() const { return terms_; }

private:
    std::vector<Term> terms_;
};

} // namespace jet::sql
