// The layout of one stored row: column count, fixed area, variable data,
// variable offset table (Jet 3 with its jump table), null mask.
//
// parseRow finds where each column's bytes are without decoding them;
// decodeRow turns them into Values. A column the row predates (added later)
// is null. Booleans have no bytes: their value is the null-mask bit.
#pragma once

#include <cstdint>
#include <vector>

#include "catalog/tdef.h"
#include "jet/value.h"
#include "page/pager.h"
#include "util/span.h"
#include "value/text.h"

namespace jet::row {

struct Field {
    bool present = false;   // null-mask bit (for booleans: the value)
    util::ByteView bytes;   // empty for booleans and nulls
};

// One Field per column of `def.columns`. Throws Corrupt when offsets leave
// the row.
std::vector<Field> parseRow(util::ByteView row, const catalog::TableDef &def, Format f);

// Decodes one field. Long values are read through the pager.
Value decodeField(const catalog::ColumnDef &c, const Field &field, Format f,
                  const value::CodePage &cp, page::Pager &pager);

Row decodeRow(util::ByteView row, const catalog::TableDef &def, Format f,
              const value::CodePage &cp, page::Pager &pager);

} // namespace jet::row
