/*
 * Reads a table definition, which may span a chain of pages, into one byte buffer and decodes it
 * into a TableDef, which info() later turns into the public TableInfo. readTableDef calls
 * parseTableDef and adds the first page number to any Corrupt error. parseTableDef gets
 * format-dependent offsets from tdefLayout and the joined buffer from readLogical. It reads the
 * buffer strictly in sequence (header, per-index counts, column entries, column names, real index
 * entries, logical index entries, logical names, long-value map records), carrying one running
 * position from section to section. Columns are sorted by number only after their names are
 * attached, and the fixed area size is computed from the sorted list.
 */
#include "catalog/tdef.h"

#include <algorithm>
#include <unordered_set>

#include "util/span.h"

namespace jet::catalog {

using util::ByteView;
using util::corrupt;

const TdefLayout &tdefLayout(Format f)
{
    // Both tables are built once, on first call, with values in the field order of TdefLayout; any
    // format other than Jet3 gets the Jet 4 table.
    static const TdefLayout jet3{0x0C, 0x10, 0x14, 0x15, 0x17, 0x19, 0x1B, 0x1F, 0x23, 0x27, 0x2B,
                                 8, 18, 39, 20};
    static const TdefLayout jet4{0x10, 0x14, 0x28, 0x29, 0x2B, 0x2D, 0x2F, 0x33, 0x37, 0x3B, 0x3F,
                                 12, 25, 52, 28};
    return f == Format::Jet3 ? jet3 : jet4;
}

int TableDef::columnPos(std::uint16_t number) const
{
    // A linear scan returning the first match, so it does not depend on the order of columns.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].column.number == number)
            return static_cast<int>(i);
    return -1;
}

TableInfo TableDef::info(const std::string &name, bool system) const
{
    TableInfo t;
    t.name = name;
    t.system = system;
    t.rowCount = rowCount;
    for (const auto &c : columns)
        t.columns.push_back(c.column);
    // Each logical index becomes one public Index whose flags and key columns come from the real
    // index it refers to; when realIndex is out of range the Index keeps only its name and
    // key-type flags.
    for (const auto &li : logicalIndexes) {
        Index ix;
        ix.name = li.name;
        ix.primaryKey = li.type == 1;
        ix.foreignKey = li.type == 2;
        if (li.realIndex < realIndexes.size()) {
            const RealIndexDef &ri = realIndexes[li.realIndex];
            ix.unique = (ri.flags & 0x01) != 0;
            ix.ignoreNulls = (ri.flags & 0x02) != 0;
            ix.required = (ri.flags & 0x08) != 0;
            // A real index shared with a primary-key logical index is reported unique even when
            // its own unique bit is clear.
            for (const auto &other : logicalIndexes)
                if (other.realIndex == li.realIndex && other.type == 1)
                    ix.unique = true;
            for (const auto &k : ri.keys) {
                int pos = columnPos(k.columnNumber);
                // A key column whose number matches no column gets an empty name rather than
                // failing.
                ix.columns.push_back({pos >= 0 ? columns[pos].column.name : std::string(), k.ascending});
            }
        }
        t.indexes.push_back(std::move(ix));
    }
    // Stable, so indexes with equal names keep their stored order.
    std::stable_sort(t.indexes.begin(), t.indexes.end(),
                     [](const Index &a, const Index &b) { return a.name < b.name; });
    return t;
}

namespace {

// Joins the first page and the payload of continuation pages.
std::vector<std::uint8_t> readLogical(page::Pager &pager, std::uint32_t first,
                                      std::vector<std::uint32_t> &pages)
{
    std::vector<std::uint8_t> buf;
    // Every page visited is remembered, so a next-pointer leading back into the chain is reported
    // as corrupt instead of looping forever.
    std::unordered_set<std::uint32_t> seen;
    std::uint32_t p = first;
    while (p != 0) {
        if (!seen.insert(p).second)
            corrupt("table definition pages form a loop");
        auto ref = pager.page(p);
        if ((*ref)[0] != page::kTdefPage)
            corrupt("page " + std::to_string(p) + " is not a table definition");
        pages.push_back(p);
        // The first page is kept whole so that offsets in the buffer match offsets on that page;
        // continuation pages add only what follows their first 8 bytes.
        if (buf.empty())
            buf.insert(buf.end(), ref->begin(), ref->end());
        else
            buf.insert(buf.end(), ref->begin() + 8, ref->end());
        // The next page number sits at offset 4; zero ends the chain.
        p = util::u32(ref->data() + 4);
        // Caps the joined buffer at 1 << 24 bytes (16 MiB) so a long chain cannot grow it without
        // bound.
        if (buf.size() >= 1u << 24)
            corrupt("table definition too long");
    }
    return buf;
}

std::string readName(ByteView b, std::size_t &pos, Format f, const value::CodePage &cp)
{
    // Jet 3 names have a one-byte length and code-page bytes; Jet 4 names have a two-byte length
    // in bytes followed by UCS-2 text. In both cases pos ends just past the name.
    if (f == Format::Jet3) {
        std::size_t n = b.u8(pos);
        std::string s = cp.decode(b.sub(pos + 1, n));
        pos += 1 + n;
        return s;
    }
    std::size_t n = b.u16(pos);
    std::string s = value::decodeUcs2(b.sub(pos + 2, n));
    pos += 2 + n;
    return s;
}

// Bytes a fixed-length column takes in the fixed area of a row; Boolean takes none, and types not
// listed use the column's declared length.
std::size_t fixedSize(ColumnType t, std::uint16_t length)
{
    switch (t) {
    case ColumnType::Boolean: return 0;
    case ColumnType::Byte: return 1;
    case ColumnType::Int: return 2;
    case ColumnType::Long: case ColumnType::Float: return 4;
    case ColumnType::Money: case ColumnType::Double: case ColumnType::DateTime:
    case ColumnType::BigInt: return 8;
    case ColumnType::Guid: return 16;
    case ColumnType::Numeric: return 17;
    default: return length;
    }
}

} // namespace

namespace {
TableDef parseTableDef(page::Pager &pager, std::uint32_t page, const value::CodePage &codePage);
} // namespace

TableDef readTableDef(page::Pager &pager, std::uint32_t page, const value::CodePage &codePage)
{
    try {
        return parseTableDef(pager, page, codePage);
    } catch (const Error &e) {
        // Only Corrupt errors are rewritten, with the first page appended to their text; other
        // codes propagate unchanged.
        if (e.code() != ErrorCode::Corrupt)
            throw;
        throw Error(ErrorCode::Corrupt,
                    e.text() + " (table definition on page " + std::to_string(page) + ")");
    }
}

namespace {

TableDef parseTableDef(page::Pager &pager, std::uint32_t page, const value::CodePage &codePage)
{
    const Format f = pager.format();
    const TdefLayout &L = tdefLayout(f);
    TableDef t;
    t.tdefPage = page;
    std::vector<std::uint8_t> raw = readLogical(pager, page, t.pages);
    ByteView b(raw.data(), raw.size());
    // Every header offset of the layout lies before headerEnd, so this one check covers the header
    // reads below.
    b.need(0, L.headerEnd, "table definition too short");

    t.definitionLength = b.u32(8);
    t.rowCount = b.u32(L.rowCount);
    t.lastAutoNumber = b.u32(L.lastAutoNumber);
    t.tableType = b.u8(L.tableType);
    t.maxColumns = b.u16(L.maxColumns);
    t.varColumns = b.u16(L.varColumns);
    std::size_t columnCount = b.u16(L.columnCount);
    std::uint32_t logicalCount = b.u32(L.logicalCount);
    std::uint32_t realCount = b.u32(L.realCount);
    t.ownedPages = RowPointer::from(b.u32(L.ownedMap));
    t.freePages = RowPointer::from(b.u32(L.freeMap));
    // Rejects absurd index counts before they drive the loops and allocations below.
    if (realCount > 1000 || logicalCount > 1000)
        corrupt("too many indexes in a table definition");

    std::size_t pos = L.headerEnd;
    std::vector<std::uint32_t> uniqueCounts;
    // One fixed-size entry per real index, whose u32 at offset 4 is kept and later stored as that
    // index's uniqueEntryCount.
    for (std::uint32_t i = 0; i < realCount; ++i) {
        b.need(pos, L.realCountEntry);
        uniqueCounts.push_back(b.u32(pos + 4));
        pos += L.realCountEntry;
    }

    for (std::size_t i = 0; i < columnCount; ++i) {
        ByteView e = b.sub(pos, L.columnEntry);
        ColumnDef c;
        c.column.type = static_cast<ColumnType>(e.u8(0));
        // Jet 4 reads sortOrder and precision from the same offset 11; precision and scale are
        // zeroed below for every type but Numeric.
        if (f == Format::Jet3) {
            c.column.number = e.u16(1);
            c.varIndex = e.u16(3);
            c.sortOrder = e.u16(9);
            c.column.flags = e.u8(13);
            c.fixedOffset = e.u16(14);
            c.column.length = e.u16(16);
        } else {
            c.column.number = e.u16(5);
            c.varIndex = e.u16(7);
            c.sortOrder = e.u16(11);
            c.column.precision = e.u8(11);
            c.column.scale = e.u8(12);
            c.column.flags = e.u8(15);
            c.extFlags = e.u8(16);
            c.fixedOffset = e.u16(21);
            c.column.length = e.u16(23);
        }
        if (c.column.type != ColumnType::Numeric)
            c.column.precision = c.column.scale = 0;
        c.column.charBytes = f == Format::Jet3 ? 1 : 2;
        c.column.fixedLength = (c.column.flags & 0x01) != 0;
        c.column.autoNumber = (c.column.flags & 0x44) != 0;
        // Every column is reported nullable; nothing in the definition is read for it.
        c.column.nullable = true;
        t.columns.push_back(c);
        pos += L.columnEntry;
    }
    // Names follow all column entries in the same order, so they are attached here, before the
    // columns are sorted by number.
    for (auto &c : t.columns)
        c.column.name = readName(b, pos, f, codePage);

    for (std::uint32_t i = 0; i < realCount; ++i) {
        ByteView e = b.sub(pos, L.realIndexEntry);
        // Jet 4 entries start with four extra bytes, so every field offset moves by base.
        std::size_t base = f == Format::Jet3 ? 0 : 4;
        RealIndexDef r;
        // Ten key slots of three bytes each: a column number, where 0xFFFF marks an unused slot,
        // then a byte that is nonzero for ascending order.
        for (int k = 0; k < 10; ++k) {
            std::uint16_t col = e.u16(base + 3 * k);
            if (col != 0xFFFF)
                r.keys.push_back({col, e.u8(base + 3 * k + 2) != 0});
        }
        r.usageMap = RowPointer::from(e.u32(base + 30));
        r.firstPage = e.u32(base + 34);
        r.flags = e.u8(f == Format::Jet3 ? 38 : 46);
        r.uniqueEntryCount = uniqueCounts[i];
        t.realIndexes.push_back(std::move(r));
        pos += L.realIndexEntry;
    }

    for (std::uint32_t i = 0; i < logicalCount; ++i) {
        ByteView e = b.sub(pos, L.logicalIndexEntry);
        std::size_t base = f == Format::Jet3 ? 0 : 4;
        LogicalIndexDef li;
        li.number = e.u32(base + 0);
        li.realIndex = e.u32(base + 4);
        li.relatedTableType = e.u8(base + 8);
        li.relatedIndex = e.u32(base + 9);
        li.relatedTable = e.u32(base + 13);
        li.cascadeUpdates = e.u8(base + 17);
        li.cascadeDeletes = e.u8(base + 18);
        li.type = e.u8(base + 19);
        // A logical index must point at one of the real indexes parsed above; anything else is
        // treated as corrupt.
        if (li.realIndex >= realCount)
            corrupt("logical index refers to a missing index");
        t.logicalIndexes.push_back(li);
        pos += L.logicalIndexEntry;
    }
    for (auto &li : t.logicalIndexes)
        li.name = readName(b, pos, f, codePage);

    // Long-value usage maps, up to FF FF or the end of the buffer.
    while (b.has(pos, 2) && b.u16(pos) != 0xFFFF && b.has(pos, 10)) {
        // Records are 10 bytes, a column number and two row pointers; a record cut short by the
        // end of the buffer stops the loop without an error.
        LongValueMaps m;
        m.columnNumber = b.u16(pos);
        m.owned = RowPointer::from(b.u32(pos + 2));
        m.free = RowPointer::from(b.u32(pos + 6));
        t.longValueMaps.push_back(m);
        pos += 10;
    }

    // Sorting after the names are read keeps each name with its column and gives the ascending
    // order TableDef::columns promises.
    std::sort(t.columns.begin(), t.columns.end(), [](const ColumnDef &a, const ColumnDef &c) {
        return a.column.number < c.column.number;
    });
    // The fixed area size is the furthest end of any fixed-length, non-Boolean column: a Long at
    // fixedOffset 4 ends at 8, a 10-byte fixed Text at offset 8 ends at 18, giving 18.
    for (const auto &c : t.columns) {
        if (c.column.fixedLength && c.column.type != ColumnType::Boolean)
            t.fixedAreaSize = std::max<std::size_t>(
                t.fixedAreaSize, c.fixedOffset + fixedSize(c.column.type, c.column.length));
    }
    return t;
}

} // namespace

} // namespace jet::catalog
