// Table definitions (TDEF pages).
//
// A definition may span several type-0x02 pages chained through offset 4;
// readTableDef joins them into one logical buffer and parses it. Every
// count and offset is checked against that buffer, so a damaged definition
// gives Error(Corrupt).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/schema.h"
#include "page/pager.h"
#include "value/text.h"

namespace jet::catalog {

// A row pointer: page in the upper 24 bits, row slot in the low byte.
struct RowPointer {
    std::uint32_t page = 0;
    std::uint8_t row = 0;
    static RowPointer from(std::uint32_t v) { return {v >> 8, static_cast<std::uint8_t>(v & 0xFF)}; }
    bool null() const { return page == 0 && row == 0; }
};

struct ColumnDef {
    Column column;                 // the public description
    std::uint16_t varIndex = 0;    // slot in the variable offset table
    std::uint16_t fixedOffset = 0; // offset in the fixed area
    std::uint8_t extFlags = 0;     // Jet 4: 0x01 compressed unicode allowed
    std::uint16_t sortOrder = 0;
};

struct RealIndexDef {
    struct Key { std::uint16_t columnNumber; bool ascending; };
    std::vector<Key> keys;
    RowPointer usageMap;
    std::uint32_t firstPage = 0;   // root of the B-tree
    std::uint8_t flags = 0;        // 0x01 unique, 0x02 ignore nulls, 0x08 required
    std::uint32_t uniqueEntryCount = 0;
};

struct LogicalIndexDef {
    std::string name;
    std::uint32_t number = 0;
    std::uint32_t realIndex = 0;
    std::uint8_t type = 0;         // 0 normal, 1 primary key, 2 foreign key
    std::uint8_t relatedTableType = 0;
    std::uint32_t relatedIndex = 0xFFFFFFFF, relatedTable = 0;
    std::uint8_t cascadeUpdates = 0, cascadeDeletes = 0;
};

struct LongValueMaps {
    std::uint16_t columnNumber = 0;
    RowPointer owned, free;
};

struct TableDef {
    std::uint32_t tdefPage = 0;
    std::vector<std::uint32_t> pages;  // the TDEF pages, first one first
    std::uint32_t definitionLength = 0;
    std::uint32_t rowCount = 0;
    std::uint32_t lastAutoNumber = 0;
    std::uint8_t tableType = 0;        // 'N' user, 'S' system
    std::uint16_t maxColumns = 0;
    std::uint16_t varColumns = 0;
    RowPointer ownedPages, freePages;
    std::vector<ColumnDef> columns;    // ascending column number
    std::vector<RealIndexDef> realIndexes;
    std::vector<LogicalIndexDef> logicalIndexes;  // stored order
    std::vector<LongValueMaps> longValueMaps;
    std::size_t fixedAreaSize = 0;     // bytes of the fixed area in a full row

    // Position in `columns` of a column number; -1 when absent.
    int columnPos(std::uint16_t number) const;
    // Public schema (indexes sorted by name, flags resolved).
    TableInfo info(const std::string &name, bool system) const;
};

// Offsets inside a TDEF that depend on the format.
struct TdefLayout {
    std::size_t rowCount, lastAutoNumber, tableType, maxColumns, varColumns, columnCount,
        logicalCount, realCount, ownedMap, freeMap, headerEnd;
    std::size_t realCountEntry, columnEntry, realIndexEntry, logicalIndexEntry;
};
const TdefLayout &tdefLayout(Format f);

// Reads and parses the definition whose first page is `page`.
// `codePage` decodes Jet 3 names.
TableDef readTableDef(page::Pager &pager, std::uint32_t page, const value::CodePage &codePage);

} // namespace jet::catalog
