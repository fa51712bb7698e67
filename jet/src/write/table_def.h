// A table definition (TDEF) as the write side needs it: every column with
// its storage details, the real indexes with their key columns, root pages
// and usage maps, the long-value column maps, and where in the TDEF pages
// the counters live (row count, last autonumber, unique-entry counts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/schema.h"
#include "write/layout.h"
#include "write/transaction.h"

namespace jet::write {

struct ColumnDef {
    std::string name;
    ColumnType type = ColumnType::Text;
    std::uint16_t number = 0;
    std::uint16_t varIndex = 0;
    std::uint8_t flags = 0;
    std::uint8_t extFlags = 0;     // Jet 4: 0x01 = compressed text allowed
    std::uint16_t fixedOffset = 0;
    std::uint16_t length = 0;
    std::uint16_t sortOrder = 0;   // text: 0x0409 = General
    std::uint8_t sortVersion = 0;  // Jet 4 sort order version
    std::uint8_t precision = 0, scale = 0;
    RowId lvOwned, lvFree;         // memo / OLE: long-value page maps
    std::size_t entryAt = 0;       // logical TDEF offset of the column entry

    bool fixed() const { return flags & 0x01; }
    bool longAuto() const { return (flags & 0x04) && type == ColumnType::Long; }
    bool guidAuto() const { return (flags & 0x40) && type == ColumnType::Guid; }
    bool isLong() const { return type == ColumnType::Memo || type == ColumnType::Ole; }
};

struct RealIndexDef {
    struct Key { std::uint16_t column; bool ascending; };
    std::vector<Key> keys;         // column numbers
    RowId usageMap;
    std::uint32_t rootPage = 0;
    std::uint8_t flags = 0;        // 0x01 unique, 0x02 ignore nulls, 0x08 required
    std::size_t uniqueCountAt = 0; // logical TDEF offset of the unique-entry count
    bool primaryKey = false;       // a primary-key logical index uses it
    std::vector<std::string> names;  // logical indexes that use it
    bool unique() const { return (flags & 0x01) || primaryKey; }
    bool ignoreNulls() const { return flags & 0x02; }
    bool required() const { return (flags & 0x08) || primaryKey; }
};

struct TableDef {
    std::uint32_t tdefPage = 0;
    std::vector<std::uint32_t> pages;   // the TDEF page chain
    std::vector<std::uint8_t> buffer;   // logical TDEF
    std::uint32_t rowCount = 0;
    std::uint32_t lastAutoNumber = 0;
    std::uint16_t maxColumns = 0;
    std::uint16_t varColumns = 0;
    RowId ownedMap, freeMap;
    std::vector<ColumnDef> columns;     // ascending column number
    std::vector<RealIndexDef> indexes;
    std::size_t rowCountAt = 0, autoNumberAt = 0;

    const ColumnDef *column(const std::string &name) const;  // no case; nullptr if absent
    int position(std::uint16_t number) const;                // index into columns, -1 if none
    std::uint16_t varSlots() const;     // size of the variable-offset table a row gets
    std::uint16_t fixedAreaSize() const;
};

// Reads the definition whose first page is `tdefPage`. Throws Corrupt.
TableDef readTableDef(Transaction &tx, std::uint32_t tdefPage);

// Writes a 32-bit counter at a logical TDEF offset into the right page.
void putTdefCounter(Transaction &tx, const TableDef &t, std::size_t logicalOffset, std::uint32_t value);

} // namespace jet::write
