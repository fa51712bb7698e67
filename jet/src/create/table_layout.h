#pragma once

// The physical layout of a table being created: column numbers, fixed
// offsets and variable indexes, index definitions, and the two encoders
// that depend on them: the table definition (TDEF) and the row.

#include <optional>
#include <string>
#include <vector>

#include "create/bytes.h"
#include "jet/create.h"

namespace jet::create {

struct ColumnLayout {
    std::string name;
    ColumnType type = ColumnType::Text;
    int number = 0;            // bit in the null mask, position in rows
    int varIndex = -1;         // variable columns: slot in the offset table
    int fixedOffset = 0;       // fixed columns: offset in the fixed area
    std::uint16_t length = 0;  // bytes (TEXT: 2 per character)
    std::uint8_t flags = 0;
    std::uint8_t extraFlags = 0;
    bool autoNumber = false;
    bool required = false;
    // Memo/OLE only: rows of the usage maps of its long-value pages.
    std::uint32_t lvalOwnedMap = 0, lvalFreeMap = 0;

    bool fixed() const { return flags & 0x01; }
    bool isLong() const { return type == ColumnType::Memo || type == ColumnType::Ole; }
};

struct RealIndexLayout {
    std::vector<int> columns;        // positions in TableLayout::columns
    std::uint8_t flags = 0;          // 0x01 unique, 0x02 ignore nulls, 0x08 required, + 0x80
    std::uint32_t usageMap = 0;      // row pointer
    std::uint32_t rootPage = 0;
    std::uint32_t uniqueKeys = 0;    // distinct keys held
};

struct LogicalIndexLayout {
    std::string name;
    int realIndex = 0;
    bool primaryKey = false;
};

struct TableLayout {
    std::string name;
    bool system = false;
    std::vector<ColumnLayout> columns;  // ascending column number
    std::vector<RealIndexLayout> realIndexes;
    std::vector<LogicalIndexLayout> logicalIndexes;
    int varColumns = 0;
    int fixedSize = 0;                  // bytes of the fixed area of a row
    std::uint32_t rowCount = 0;
    std::uint32_t lastAutoNumber = 0;
    std::uint32_t ownedMap = 0, freeMap = 0;  // row pointers

    int columnIndex(const std::string &name) const;  // case-insensitive, -1 if absent
};

// Case-insensitive comparison of names (ASCII letters fold; other
// characters compare as they are).
bool sameName(const std::string &a, const std::string &b);

// Lays out a user table (validated first; throws Syntax). Variable columns
// get their slots in column order with memo columns last, as Access does.
TableLayout layoutUserTable(const TableDef &def);

// Lays out a system table: every variable column in column order, system
// column flags, no text compression. `types` gives each column's type and
// `textLengths` the byte length of TEXT/BINARY columns (0 otherwise).
struct SystemColumn {
    const char *name;
    ColumnType type;
    std::uint16_t length;   // TEXT/BINARY: bytes; other types: ignored
};
TableLayout layoutSystemTable(const std::string &name, const std::vector<SystemColumn> &columns);

// The logical table definition (header, columns, names, indexes,
// long-value map records, terminator), without page splitting; the free
// space and next-page fields of the first 8 bytes are left zero.
Buffer tdefBuffer(const TableLayout &t);

// One encoded value per column (same order as TableLayout::columns):
// nullopt = null; fixed columns carry exactly their length in bytes,
// variable ones their stored bytes; a BOOLEAN is true when present.
using EncodedRow = std::vector<std::optional<Buffer>>;

// The row bytes as they go into a data page.
Buffer encodeRow(const TableLayout &t, const EncodedRow &values);

// Largest row a data page takes.
constexpr std::size_t kMaxRowSize = 4060;

} // namespace jet::create
