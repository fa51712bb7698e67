#pragma once

// Index keys as Jet 4 stores them in index pages: for each key column a flag
// byte (0x7F value present, 0x00 null; ascending columns only) followed by
// the value encoded so that comparing keys as unsigned bytes sorts the rows.
// Text uses the "General (legacy)" sort order, whose character table is read
// once from text-sortkeys-jet4-general-legacy.tsv in the engine's data
// folder (the JET_DATA_DIR environment variable overrides the built-in path).

#include <string>

#include "create/bytes.h"
#include "jet/schema.h"
#include "jet/value.h"

namespace jet::create {

// Appends the key part of one ascending column holding `v` (already
// checked against the column type). Throws Error(Unsupported) for types
// that cannot be indexed here, Error(Io) when the sort table is missing.
void appendKeyPart(Buffer &key, ColumnType type, const Value &v);

// The sort key of a text value without the flag byte.
Buffer textSortKey(const std::u16string &text);

} // namespace jet::create
