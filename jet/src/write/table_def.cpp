/*
 * Loads a table definition from its chain of pages into a TableDef and answers column lookups on
 * it. readTableDef joins the pages into one logical buffer, keeping the first page whole and
 * dropping the 8-byte header of each later page. It then reads the buffer in a fixed order: header
 * counters, per-index unique-count blocks, column entries, column names, real index entries,
 * logical index entries and names, and finally the long-value column maps. It records the logical
 * offsets of the counters. putTdefCounter later maps such an offset back to a page of t.pages and
 * a byte on it. Columns are sorted by number last, so position() and every per-position vector
 * elsewhere follow ascending column number.
 */
#include "write/table_def.h"

#include <algorithm>
#include <cctype>

#include "convert/utf16.h"
#include "util/bytes.h"
#include "util/span.h"
#include "value/text.h"

namespace jet::write {

namespace {

bool sameName(const std::string &a, const std::string &b)
{
    // Both sides go through value::foldCase, so two names that fold alike count as the same name.
    return value::foldCase(a) == value::foldCase(b);
}

// Sequential cursor over the logical buffer. Each read checks bounds through need(), which throws
// with the given message, and then advances pos by the width it read.
struct Reader {
    util::ByteView v;
    std::size_t pos = 0;
    std::uint8_t u8() { v.need(pos, 1, "table definition truncated"); return v.data()[pos++]; }
    std::uint16_t u16() { v.need(pos, 2, "table definition truncated"); auto r = util::u16(v.data() + pos); pos += 2; return r; }
    std::uint32_t u32() { v.need(pos, 4, "table definition truncated"); auto r = util::u32(v.data() + pos); pos += 4; return r; }
};

} // namespace

const ColumnDef *TableDef::column(const std::string &name) const
{
    // Linear scan in column-number order; when two names fold alike, the first one wins.
    for (const auto &c : columns)
        if (sameName(c.name, name)) return &c;
    return nullptr;
}

int TableDef::position(std::uint16_t number) const
{
    // The result indexes the sorted columns vector, so it is only meaningful after readTableDef
    // has sorted them. Callers test for -1 to detect a key or reference naming no column.
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].number == number) return static_cast<int>(i);
    return -1;
}

std::uint16_t TableDef::varSlots() const
{
    // Starts from the stored variable-column count and raises it to one past the highest varIndex
    // of any variable column. For example, varColumns 2 and a variable column with varIndex 4 give
    // 5 slots, so every variable column has its offset entry.
    std::uint16_t n = varColumns;
    for (const auto &c : columns)
        if (!c.fixed()) n = std::max<std::uint16_t>(n, static_cast<std::uint16_t>(c.varIndex + 1));
    return n;
}

std::uint16_t TableDef::fixedAreaSize() const
{
    // Ends at the furthest byte used by any fixed column. Booleans are skipped because their value
    // lives only in the null-mask bit. For example, columns at offset 0 length 4 and offset 4
    // length 8 give 12; a gap between columns does not shrink it.
    std::uint16_t n = 0;
    for (const auto &c : columns)
        if (c.fixed() && c.type != ColumnType::Boolean)
            n = std::max<std::uint16_t>(n, static_cast<std::uint16_t>(c.fixedOffset + c.length));
    return n;
}

TableDef readTableDef(Transaction &tx, std::uint32_t tdefPage)
{
    const Layout &l = tx.layout();
    const bool j3 = l.jet3();
    TableDef t;
    t.tdefPage = tdefPage;
    std::uint32_t pg = tdefPage;
    // Follows the chain through the next-page number stored at bytes 4..7 of each page; 0 ends it.
    while (pg) {
        // More than 64 pages, or a page seen twice, throws Corrupt instead of looping or growing
        // the buffer without bound.
        if (t.pages.size() > 64 || std::find(t.pages.begin(), t.pages.end(), pg) != t.pages.end())
            util::corrupt("table definition chain loops");
        const auto &p = tx.page(pg);
        if (p[0] != 0x02) util::corrupt("table definition page has the wrong type");
        // Keeping the first page whole makes logical offsets below the page size equal page
        // offsets. Each later page contributes pageSize - 8 bytes, which is the arithmetic
        // putTdefCounter reverses.
        if (t.pages.empty()) t.buffer.assign(p.begin(), p.end());
        else t.buffer.insert(t.buffer.end(), p.begin() + 8, p.end());
        t.pages.push_back(pg);
        pg = util::u32(p.data() + 4);
    }
    Reader r{util::ByteView(t.buffer.data(), t.buffer.size())};
    // The counter offsets are kept so insertRow and deleteRow can write the counters back through
    // putTdefCounter.
    const std::size_t base = j3 ? 0 : 4;  // Jet 4 has 4 more bytes after the length
    t.rowCountAt = 0x0C + base;
    t.autoNumberAt = 0x10 + base;
    r.pos = t.rowCountAt; t.rowCount = r.u32();
    t.lastAutoNumber = r.u32();
    r.pos = j3 ? 0x15 : 0x29;
    t.maxColumns = r.u16();
    t.varColumns = r.u16();
    const std::uint16_t columnCount = r.u16();
    const std::uint32_t logicalCount = r.u32();
    const std::uint32_t realCount = r.u32();
    t.ownedMap = RowId::unpack(r.u32());
    t.freeMap = RowId::unpack(r.u32());
    // Bounds the counts before they size the loops below, so a damaged header cannot drive huge
    // reads.
    if (realCount > 64 || logicalCount > 64 || columnCount > 256) util::corrupt("implausible table definition");
    // Unique-entry counts.
    for (std::uint32_t i = 0; i < realCount; ++i) {
        RealIndexDef ix;
        // Each real index has an 8-byte block (Jet 3) or a 12-byte block (Jet 4) whose count sits
        // 4 bytes in. Only its offset is kept; writers read the value from t.buffer.
        ix.uniqueCountAt = r.pos + 4;
        r.pos += j3 ? 8 : 12;
        t.indexes.push_back(ix);
    }
    // Columns.
    const std::size_t colSize = j3 ? 18 : 25;
    for (std::uint16_t i = 0; i < columnCount; ++i) {
        // One bounds check covers the whole fixed-size entry, so the raw pointer reads below stay
        // inside the buffer.
        r.v.need(r.pos, colSize, "table definition truncated");
        const std::uint8_t *c = r.v.data() + r.pos;
        ColumnDef cd;
        cd.entryAt = r.pos;
        cd.type = static_cast<ColumnType>(c[0]);
        if (j3) {
            cd.number = util::u16(c + 1);
            cd.varIndex = util::u16(c + 3);
            cd.sortOrder = util::u16(c + 9);
            cd.precision = c[11];
            cd.scale = c[12];
            cd.flags = c[13];
            cd.fixedOffset = util::u16(c + 14);
            cd.length = util::u16(c + 16);
        } else {
            cd.number = util::u16(c + 5);
            cd.varIndex = util::u16(c + 7);
            cd.sortOrder = util::u16(c + 11);
            cd.sortVersion = c[14];
            cd.precision = c[11];
            cd.scale = c[12];
            cd.flags = c[15];
            cd.extFlags = c[16];
            cd.fixedOffset = util::u16(c + 21);
            cd.length = util::u16(c + 23);
        }
        t.columns.push_back(cd);
        r.pos += colSize;
    }
    for (auto &cd : t.columns) {
        // Names are length-prefixed: one byte in Jet 3, two bytes in Jet 4. Jet 3 bytes are
        // decoded through the file's code page, and Jet 4 bytes as little-endian UTF-16 units.
        const std::size_t n = j3 ? r.u8() : r.u16();
        r.v.need(r.pos, n, "column name out of bounds");
        const std::uint8_t *p = r.v.data() + r.pos;
        if (j3) {
            cd.name = tx.codePage().decode(util::ByteView(p, n));
        } else {
            std::u16string u;
            // Reads whole units only, so an odd trailing byte is dropped.
            for (std::size_t k = 0; k + 1 < n; k += 2) u += static_cast<char16_t>(util::u16(p + k));
            cd.name = convert::utf16ToUtf8(u);
        }
        r.pos += n;
    }
    // Real indexes.
    for (auto &ix : t.indexes) {
        const std::size_t size = j3 ? 39 : 52;
        r.v.need(r.pos, size, "table definition truncated");
        // Jet 4 entries carry 4 leading bytes that are skipped, so the offsets below match both
        // formats up to the flags byte.
        const std::uint8_t *p = r.v.data() + r.pos + (j3 ? 0 : 4);
        // Up to ten 3-byte key slots, each a column number and a flags byte whose bit 0 marks
        // ascending order. A number of 0xFFFF marks an unused slot.
        for (int k = 0; k < 10; ++k) {
            const std::uint16_t num = util::u16(p + 3 * k);
            if (num == 0xFFFF) continue;
            ix.keys.push_back({num, (p[3 * k + 2] & 0x01) != 0});
        }
        ix.usageMap = RowId::unpack(util::u32(p + 30));
        ix.rootPage = util::u32(p + 34);
        ix.flags = p[j3 ? 38 : 42];
        r.pos += size;
    }
    // Logical indexes.
    std::vector<std::pair<std::uint32_t, bool>> logical;  // real index, primary key
    for (std::uint32_t i = 0; i < logicalCount; ++i) {
        const std::size_t size = j3 ? 20 : 28;
        r.v.need(r.pos, size, "table definition truncated");
        const std::uint8_t *p = r.v.data() + r.pos + (j3 ? 0 : 4);
        // Keeps the real-index number at +4 and whether byte 19 equals 1. The names that follow
        // are matched to these pairs by order.
        logical.push_back({util::u32(p + 4), p[19] == 1});
        r.pos += size;
    }
    for (std::uint32_t i = 0; i < logicalCount; ++i) {
        const std::size_t n = j3 ? r.u8() : r.u16();
        r.v.need(r.pos, n, "index name out of bounds");
        std::string name;
        if (j3) {
            name = tx.codePage().decode(util::ByteView(r.v.data() + r.pos, n));
        } else {
            std::u16string u;
            for (std::size_t k = 0; k + 1 < n; k += 2) u += static_cast<char16_t>(util::u16(r.v.data() + r.pos + k));
            name = convert::utf16ToUtf8(u);
        }
        r.pos += n;
        const auto [real, pk] = logical[i];
        // A logical index naming a real index past the list throws, because t.indexes is indexed
        // directly on the next line.
        if (real >= t.indexes.size()) util::corrupt("logical index names a missing real index");
        t.indexes[real].names.push_back(name);
        if (pk) t.indexes[real].primaryKey = true;
    }
    // Long-value column maps.
    while (r.v.has(r.pos, 2)) {
        const std::uint16_t num = r.u16();
        // The maps are attached by column number, so this must run before the sort and still works
        // after it.
        if (num == 0xFFFF || !r.v.has(r.pos, 8)) break;
        const RowId owned = RowId::unpack(r.u32());
        const RowId free = RowId::unpack(r.u32());
        for (auto &cd : t.columns)
            if (cd.number == num) { cd.lvOwned = owned; cd.lvFree = free; }
    }
    // Sorted last: until here, columns are in entry order, which is also the order the name list
    // follows.
    std::sort(t.columns.begin(), t.columns.end(),
              [](const ColumnDef &a, const ColumnDef &b) { return a.number < b.number; });
    // Guarantees that every key column exists, so later code indexes columns[position(k.column)]
    // without a check.
    for (const auto &ix : t.indexes)
        for (const auto &k : ix.keys)
            if (t.position(k.column) < 0) util::corrupt("index names a missing column");
    return t;
}

// Writes the value little-endian into the transaction's copy of the TDEF page that holds the
// offset. t.buffer is not touched, so callers that reread the buffer update it themselves. For
// example, with a 4096-byte page, offset 5000 lands on page 1 at byte 8 + 904 = 912.
void putTdefCounter(Transaction &tx, const TableDef &t, std::size_t at, std::uint32_t value)
{
    const std::uint32_t ps = tx.pageSize();
    std::size_t page = 0, off = at;
    if (at >= ps) {
        page = 1 + (at - ps) / (ps - 8);
        off = 8 + (at - ps) % (ps - 8);
    }
    // An offset beyond the loaded chain throws Corrupt instead of editing an unrelated page.
    if (page >= t.pages.size()) util::corrupt("counter outside the table definition");
    // A counter never straddles a page boundary in practice; write bytewise to be safe.
    for (int i = 0; i < 4; ++i) {
        // Each byte is mapped on its own, so a counter crossing a page boundary is split across
        // the right two pages.
        std::size_t a = at + i, pg = 0, o = a;
        if (a >= ps) { pg = 1 + (a - ps) / (ps - 8); o = 8 + (a - ps) % (ps - 8); }
        tx.edit(t.pages[pg])[o] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    (void)off;
}

} // namespace jet::write
