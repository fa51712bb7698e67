/*
 * Turns a table description into its physical Jet 4 form and encodes it. validateTableDef checks
 * names and limits; layoutUserTable (after validating) or layoutSystemTable then builds a
 * TableLayout with column flags, fixed offsets and variable slots from assignPositions, plus index
 * records. Row counts, map pointers and index root pages are left at zero by these functions and
 * are read by tdefBuffer as they stand. encodeRow packs rows by the same offsets and slots, so
 * rows must be encoded with the layout whose definition is written.
 */
#include "create/table_layout.h"

#include <algorithm>
#include <cctype>

#include "create/text_codec.h"
#include "jet/error.h"
#include "value/text.h"

namespace jet::create {
namespace {

constexpr std::uint32_t kUnknown659 = 0x659;
constexpr std::uint32_t kUnknown783 = 0x783;
constexpr std::uint16_t kGeneralSortOrder = 0x0409;

// Bytes a fixed-size type takes in a row; 0 marks the variable-length types, which isFixedType
// relies on.
std::uint16_t fixedLength(ColumnType t)
{
    switch (t) {
    case ColumnType::Boolean: return 1;
    case ColumnType::Byte: return 1;
    case ColumnType::Int: return 2;
    case ColumnType::Long: return 4;
    case ColumnType::Money: return 8;
    case ColumnType::Float: return 4;
    case ColumnType::Double: return 8;
    case ColumnType::DateTime: return 8;
    default: return 0;
    }
}

bool isFixedType(ColumnType t) { return fixedLength(t) != 0; }

void syntax(const std::string &text) { throw Error(ErrorCode::Syntax, text); }

// Invalid UTF-8 is reported as a Syntax error. Lengths count UTF-16 code units, so a character
// outside the BMP counts as two.
void checkName(const std::string &what, const std::string &name)
{
    std::u16string n;
    try {
        n = utf16FromUtf8(name);
    } catch (const Error &) {
        syntax(what + " name is not valid UTF-8");
    }
    // The empty check must come first so that n[0] below is valid.
    if (n.empty() || n.size() > 64) syntax(what + " name must have 1 to 64 characters: \"" + name + "\"");
    if (n[0] == u' ') syntax(what + " name must not start with a blank: \"" + name + "\"");
    for (char16_t c : n)
        if (c < 0x20 || c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']')
            syntax(what + " name holds a character Access refuses: \"" + name + "\"");
}

// Assigns fixed offsets and variable slots. `memoLast`: memo/OLE columns
// get the last variable slots.
void assignPositions(TableLayout &t, bool memoLast)
{
    // BOOLEAN columns take no bytes in the fixed area, since their value is the null-mask bit.
    // Example: LONG, BOOLEAN, DOUBLE get offsets 0, 0 and 4 and a fixed area of 12 bytes.
    int offset = 0;
    for (auto &c : t.columns) {
        if (!c.fixed()) continue;
        c.fixedOffset = c.type == ColumnType::Boolean ? 0 : offset;
        if (c.type != ColumnType::Boolean) offset += c.length;
    }
    t.fixedSize = offset;
    int slot = 0;
    // The first pass gives slots to variable columns that are not late, the second to the late
    // memo/OLE ones, each in column order. Example with memoLast: MEMO, TEXT, TEXT get slots 2, 0,
    // 1; without it 0, 1, 2.
    for (int pass = 0; pass < 2; ++pass)
        for (auto &c : t.columns) {
            if (c.fixed()) continue;
            bool late = memoLast && c.isLong();
            if ((pass == 0) != !late) continue;
            c.varIndex = slot++;
        }
    t.varColumns = slot;
}

} // namespace

bool sameName(const std::string &a, const std::string &b)
{
    // Access's rule: without case, accented letters included (É is é).
    return value::foldCase(a) == value::foldCase(b);
}

// Linear search returning the first match.
int TableLayout::columnIndex(const std::string &n) const
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (sameName(columns[i].name, n)) return int(i);
    return -1;
}

} // namespace jet::create

namespace jet {

void validateTableDef(const TableDef &def)
{
    using namespace jet::create;
    checkName("table", def.name);
    if (def.columns.empty()) syntax("table \"" + def.name + "\" has no column");
    // Duplicate names are found by comparing each column with all earlier ones under sameName.
    if (def.columns.size() > 255) syntax("table \"" + def.name + "\" has more than 255 columns");
    int autoNumbers = 0;
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        const ColumnDef &c = def.columns[i];
        checkName("column", c.name);
        for (std::size_t j = 0; j < i; ++j)
            if (sameName(def.columns[j].name, c.name)) syntax("column \"" + c.name + "\" appears twice");
        // BINARY and OLE columns are refused for user tables.
        if (!isFixedType(c.type) && c.type != ColumnType::Text && c.type != ColumnType::Memo)
            syntax("column \"" + c.name + "\": type not supported for new tables");
        if (c.type == ColumnType::Text && (c.maxChars < 1 || c.maxChars > 255))
            syntax("column \"" + c.name + "\": TEXT length must be 1 to 255");
        if (c.autoNumber) {
            if (c.type != ColumnType::Long) syntax("column \"" + c.name + "\": only a LONG can be an autonumber");
            if (++autoNumbers > 1) syntax("table \"" + def.name + "\" has more than one autonumber");
        }
    }
    // An index may have at most 10 columns, matching the ten column slots of each real index
    // record that tdefBuffer writes.
    if (def.indexes.size() > 32) syntax("table \"" + def.name + "\" has more than 32 indexes");
    int primaryKeys = 0;
    for (std::size_t i = 0; i < def.indexes.size(); ++i) {
        const IndexDef &x = def.indexes[i];
        checkName("index", x.name);
        for (std::size_t j = 0; j < i; ++j)
            if (sameName(def.indexes[j].name, x.name)) syntax("index \"" + x.name + "\" appears twice");
        if (x.primaryKey && ++primaryKeys > 1) syntax("table \"" + def.name + "\" has two primary keys");
        if (x.columns.empty() || x.columns.size() > 10)
            syntax("index \"" + x.name + "\" must have 1 to 10 columns");
        for (std::size_t k = 0; k < x.columns.size(); ++k) {
            auto it = std::find_if(def.columns.begin(), def.columns.end(),
                                   [&](const ColumnDef &c) { return sameName(c.name, x.columns[k]); });
            // An unknown column is reported as NoSuchColumn, not as Syntax.
            if (it == def.columns.end())
                throw Error(ErrorCode::NoSuchColumn, "index \"" + x.name + "\": no column \"" + x.columns[k] + "\"");
            if (it->type == ColumnType::Memo) syntax("index \"" + x.name + "\": a MEMO column cannot be indexed");
            for (std::size_t m = 0; m < k; ++m)
                if (sameName(x.columns[m], x.columns[k]))
                    syntax("index \"" + x.name + "\" names column \"" + x.columns[k] + "\" twice");
        }
    }
}

} // namespace jet

namespace jet::create {

TableLayout layoutUserTable(const TableDef &def)
{
    // Validation guarantees every index column exists, so columnIndex below never returns -1.
    validateTableDef(def);
    TableLayout t;
    t.name = def.name;
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        const ColumnDef &d = def.columns[i];
        ColumnLayout c;
        c.name = d.name;
        c.type = d.type;
        c.number = int(i);
        c.autoNumber = d.autoNumber;
        c.required = d.required;
        bool fixed = isFixedType(d.type);
        // TEXT stores 2 bytes per character, so TEXT(50) gets length 100; MEMO keeps 0.
        c.length = fixed ? fixedLength(d.type) : d.type == ColumnType::Text ? std::uint16_t(2 * d.maxChars) : 0;
        // 0x01 fixed, 0x02 may be null, 0x04 long autonumber.
        c.flags = (fixed ? 0x01 : 0x00) | (d.required ? 0x00 : 0x02) | (d.autoNumber ? 0x04 : 0x00);
        c.extraFlags = (d.type == ColumnType::Text || d.type == ColumnType::Memo) ? 0x01 : 0x00;
        t.columns.push_back(c);
    }
    assignPositions(t, true);
    // Primary key first, as Access lists it.
    std::vector<const IndexDef *> order;
    for (const auto &x : def.indexes) if (x.primaryKey) order.push_back(&x);
    for (const auto &x : def.indexes) if (!x.primaryKey) order.push_back(&x);
    for (const IndexDef *x : order) {
        RealIndexLayout r;
        for (const auto &name : x->columns) r.columns.push_back(t.columnIndex(name));
        // Example: a primary key gives 0x89, a unique index 0x81, any other index 0x80.
        r.flags = 0x80 | (x->primaryKey || x->unique ? 0x01 : 0x00) | (x->primaryKey ? 0x08 : 0x00);
        // Each logical index gets its own real index, so realIndex equals its position in the
        // order built above.
        t.logicalIndexes.push_back({x->name, int(t.realIndexes.size()), x->primaryKey});
        t.realIndexes.push_back(r);
    }
    return t;
}

TableLayout layoutSystemTable(const std::string &name, const std::vector<SystemColumn> &columns)
{
    TableLayout t;
    t.name = name;
    t.system = true;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        ColumnLayout c;
        c.name = columns[i].name;
        c.type = columns[i].type;
        c.number = int(i);
        bool fixed = isFixedType(c.type);
        c.length = fixed ? fixedLength(c.type)
                         : (c.type == ColumnType::Text || c.type == ColumnType::Binary) ? columns[i].length : 0;
        // Example: LONG gets 0x13, BINARY 0x32, TEXT 0x12; bit 0x01 still marks fixed columns for
        // fixed().
        c.flags = fixed ? 0x13 : c.type == ColumnType::Binary ? 0x32 : 0x12;
        t.columns.push_back(c);
    }
    // System tables are not validated and keep all variable slots in column order.
    assignPositions(t, false);
    return t;
}

Buffer tdefBuffer(const TableLayout &t)
{
    // 63-byte header; the total length at offset 8 is patched once the whole buffer is built.
    Buffer b(63, 0);
    b[0] = 0x02;
    b[1] = 0x01;
    put32(&b[0x0C], kUnknown659);
    put32(&b[0x10], t.rowCount);
    put32(&b[0x14], t.lastAutoNumber);
    b[0x18] = 0x01;
    b[0x28] = t.system ? 0x53 : 0x4E;
    // The column count is written twice, at 0x29 and at 0x2D.
    put16(&b[0x29], std::uint16_t(t.columns.size()));
    put16(&b[0x2B], std::uint16_t(t.varColumns));
    put16(&b[0x2D], std::uint16_t(t.columns.size()));
    put32(&b[0x2F], std::uint32_t(t.logicalIndexes.size()));
    put32(&b[0x33], std::uint32_t(t.realIndexes.size()));
    put32(&b[0x37], t.ownedMap);
    put32(&b[0x3B], t.freeMap);

    // Sections follow in this order: 12 bytes per real index, 25 per column, column names, 52 per
    // real index, 28 per logical index, logical index names, 10 per long-value column, then the
    // 0xFFFF terminator.
    for (const auto &r : t.realIndexes) {
        append32(b, 0);
        append32(b, r.uniqueKeys);
        append32(b, 0);
    }
    for (const auto &c : t.columns) {
        append8(b, std::uint8_t(c.type));
        append32(b, kUnknown659);
        append16(b, std::uint16_t(c.number));
        if (c.fixed()) {
            // A fixed column stores how many variable columns have a lower number. Example: TEXT
            // 0, LONG 1, TEXT 2, LONG 3 gives 1 for column 1 and 2 for column 3.
            int before = 0;
            for (const auto &o : t.columns) if (!o.fixed() && o.number < c.number) ++before;
            append16(b, std::uint16_t(before));
        } else {
            append16(b, std::uint16_t(c.varIndex));
        }
        append16(b, t.system ? 0 : std::uint16_t(c.number));
        append16(b, kGeneralSortOrder);
        append16(b, 0);  // sort order version 0: General (legacy)
        append8(b, c.flags);
        append8(b, c.extraFlags);
        append32(b, 0);
        append16(b, c.fixed() ? std::uint16_t(c.fixedOffset) : 0);
        append16(b, c.length);
    }
    for (const auto &c : t.columns) {
        // A name is a 2-byte byte count followed by its UCS-2 bytes.
        Buffer n = ucs2Bytes(utf16FromUtf8(c.name));
        append16(b, std::uint16_t(n.size()));
        b.insert(b.end(), n.begin(), n.end());
    }
    for (const auto &r : t.realIndexes) {
        append32(b, kUnknown783);
        for (std::size_t k = 0; k < 10; ++k) {
            if (k < r.columns.size()) {
                // Index columns are named by column number; unused slots of the ten hold 0xFFFF
                // and 0.
                append16(b, std::uint16_t(t.columns[r.columns[k]].number));
                append8(b, 0x01);  // ascending
            } else {
                append16(b, 0xFFFF);
                append8(b, 0);
            }
        }
        append32(b, r.usageMap);
        append32(b, r.rootPage);
        append32(b, 0);
        append8(b, r.flags);
        for (int k = 0; k < 5; ++k) append8(b, 0);
    }
    for (std::size_t i = 0; i < t.logicalIndexes.size(); ++i) {
        const auto &l = t.logicalIndexes[i];
        append32(b, kUnknown659);
        append32(b, std::uint32_t(i));
        append32(b, std::uint32_t(l.realIndex));
        append8(b, 0);
        append32(b, 0xFFFFFFFF);
        append32(b, 0);
        append8(b, 0);
        append8(b, 0);
        append8(b, l.primaryKey ? 1 : 0);
        append32(b, 0);
    }
    for (const auto &l : t.logicalIndexes) {
        Buffer n = ucs2Bytes(utf16FromUtf8(l.name));
        append16(b, std::uint16_t(n.size()));
        b.insert(b.end(), n.begin(), n.end());
    }
    // Only MEMO/OLE columns get a record, naming the usage maps of their long-value pages.
    for (const auto &c : t.columns) {
        if (!c.isLong()) continue;
        append16(b, std::uint16_t(c.number));
        append32(b, c.lvalOwnedMap);
        append32(b, c.lvalFreeMap);
    }
    append16(b, 0xFFFF);
    // The length covers the whole buffer, header and terminator included.
    put32(&b[0x08], std::uint32_t(b.size()));
    return b;
}

Buffer encodeRow(const TableLayout &t, const EncodedRow &values)
{
    const std::size_t n = t.columns.size();
    Buffer row;
    append16(row, std::uint16_t(n));
    // Row layout: column count, zero-filled fixed area, variable data in slot order, end offset,
    // offsets in reverse slot order, variable column count, then the null mask.
    row.resize(2 + t.fixedSize, 0);
    std::vector<const Buffer *> slots(t.varColumns, nullptr);
    Buffer mask((n + 7) / 8, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const ColumnLayout &c = t.columns[i];
        if (!values[i]) continue;
        // A set bit means present; for a BOOLEAN the bit is the whole value.
        mask[c.number / 8] |= std::uint8_t(1 << (c.number % 8));
        if (c.type == ColumnType::Boolean) continue;
        if (c.fixed())
            std::copy(values[i]->begin(), values[i]->end(), row.begin() + 2 + c.fixedOffset);
        else
            slots[c.varIndex] = &*values[i];
    }
    // Tables without variable columns get no offset table at all.
    if (t.varColumns > 0) {
        std::vector<std::uint16_t> offsets;
        for (const Buffer *s : slots) {
            // Offsets count from the row start; a null variable column gets the same offset as the
            // next slot, so its length is zero.
            offsets.push_back(std::uint16_t(row.size()));
            if (s) row.insert(row.end(), s->begin(), s->end());
        }
        // Example: one LONG and a 4-byte TEXT value put data at 6..9, then end 10, offset 6, count
        // 1 and a 1-byte mask: 17 bytes.
        append16(row, std::uint16_t(row.size()));  // end of variable data
        for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) append16(row, *it);
        append16(row, std::uint16_t(t.varColumns));
    }
    row.insert(row.end(), mask.begin(), mask.end());
    return row;
}

} // namespace jet::create
