// Row bytes <-> column values for the write side.
//
// A row is split into per-column raw bytes (fixed-area bytes, variable
// bytes, or for booleans just the null-mask bit) and built back from them.
// Values are converted separately, so an update can carry the raw bytes of
// columns it does not touch (long values keep their stored pages).
#pragma once

#include <cstdint>
#include <vector>

#include "jet/value.h"
#include "value/text.h"
#include "write/table_def.h"

namespace jet::write {

using Raw = std::vector<std::uint8_t>;

struct RawRow {
    std::vector<bool> present;   // per column position; booleans: the value
    std::vector<Raw> bytes;      // per column position
};

// Splits stored row bytes. Columns the row predates are null.
RawRow splitRow(const Layout &l, const TableDef &t, const std::uint8_t *row, std::size_t length);

// Builds the row bytes. With padTo > 0 the row is padded (inside the row,
// where readers ignore the bytes) to exactly that length; returns an empty
// vector when it cannot be.
Raw buildRow(const Layout &l, const TableDef &t, const RawRow &row, std::size_t padTo = 0);

// Stored bytes of a fixed-size value, or of a text / binary value.
Raw encodeFixed(const ColumnDef &c, const Value &v);
// Jet 3 text is in the file's code page `cp`; a character it cannot hold is
// refused (Conversion), never replaced. Jet 4 text ignores `cp`.
Raw encodeText(const Layout &l, const value::CodePage &cp, const ColumnDef &c, const std::string &utf8);
std::string decodeText(const Layout &l, const value::CodePage &cp, const std::uint8_t *p, std::size_t n);

// Value of one column from its raw bytes; long values are read through tx.
Value decodeValue(Transaction &tx, const ColumnDef &c, bool present, const Raw &raw);

// Long values: the bytes of a memo / OLE value as stored, from the 12-byte
// header (inline data or long-value pages).
Raw readLongValue(Transaction &tx, const Raw &field);

} // namespace jet::write
