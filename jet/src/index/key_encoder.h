// Index key encoding: the byte string an index entry holds for a row.
//
// A key is the concatenation, per key column, of a flag byte (value present
// or null; ascending or descending) and the column value in an order-
// preserving form: big-endian integers with the sign bit flipped, IEEE
// numbers arranged so that bytewise order is numeric order, text through the
// sort-key tables, binary data in 8-byte pieces. Comparing two keys as
// unsigned bytes gives the order of the index.
#pragma once

#include <cstdint>
#include <vector>

#include "index/sortkey.h"
#include "jet/schema.h"
#include "jet/value.h"

namespace jet::index {

struct KeyColumn {
    ColumnType type = ColumnType::Long;
    bool ascending = true;
    TextOrder order = TextOrder::Jet4GeneralLegacy;  // text and memo columns
    std::uint8_t scale = 0;                          // NUMERIC columns
};

// True when the engine can encode keys for columns of this type.
bool keyTypeSupported(ColumnType t);

// Appends one column's part (flag byte and value) of a key to `out`.
// Throws Error(Conversion) when the value does not suit the column type
// and Error(IndexUnsupported) for a type the engine cannot index.
void appendKeyPart(const KeyColumn &col, const Value &v, std::vector<std::uint8_t> &out);

// The whole key of a row for the given key columns; values[i] goes with cols[i].
std::vector<std::uint8_t> encodeKey(const std::vector<KeyColumn> &cols, const std::vector<Value> &values);

} // namespace jet::index
