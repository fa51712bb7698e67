/*
 * Splits a stored row into per-column fields and decodes them into values. parseRow reads the
 * column count at the start, the null mask at the end, and the variable offset table just before
 * the mask. Jet 3 offsets are single bytes extended by a jump table read in jet3VarOffsets.
 * parseRow returns one Field per column of the table definition, in the same order. decodeField
 * turns a Field into a Value by column type, following long values through the Pager, and
 * decodeRow pairs the two.
 */
#include "row/row_layout.h"

#include "lval/long_value.h"
#include "value/format.h"

namespace jet::row {

using util::ByteView;
using util::corrupt;

namespace {

// Variable offsets (V + 1 entries, the last one the end of data) of a Jet 3
// row, using the jump table for offsets past 255.
std::vector<std::size_t> jet3VarOffsets(ByteView row, std::size_t maskLen, std::size_t &varCount)
{
    std::size_t L = row.size();
    if (L < maskLen + 2)
        corrupt("row too short");
    std::size_t e = L - 1;
    // The variable column count is the byte just before the null mask.
    std::size_t V = row.u8(e - maskLen);
    varCount = V;
    // The jump table gets one entry per 256 bytes of row: L = 300 gives J = 1.
    std::size_t J = (L - 1) / 256;
    if (e < maskLen + J + 1)
        corrupt("row too short for its jump table");
    // Jump entries lie below the count byte, and the offset table lies below them, running
    // downward.
    std::size_t p = e - maskLen - J - 1;  // position of var_table[0]
    if (p < V)
        corrupt("variable offset table outside the row");
    // When the lowest table entry lies below 256 * J, one jump entry fewer is counted: L = 260,
    // maskLen 1, V 2 gives p = 256, p - V = 254, so J drops from 1 to 0.
    if (J > 0 && (p - V) / 256 < J)
        --J;
    std::vector<std::size_t> off(V + 1);
    std::size_t used = 0;
    for (std::size_t i = 0; i <= V; ++i) {
        // A jump entry equal to i adds 256 to offset i and every later one: with one entry of 1,
        // off[0] is row[p] and off[1] is row[p - 1] + 256.
        while (used < J && row.u8(e - maskLen - 1 - used) == i)
            ++used;
        off[i] = row.u8(p - i) + 256 * used;
    }
    return off;
}

} // namespace

std::vector<Field> parseRow(ByteView row, const catalog::TableDef &def, Format f)
{
    const bool jet3 = f == Format::Jet3;
    const std::size_t countSize = jet3 ? 1 : 2;
    // N is the number of columns the row was written with.
    std::size_t N = jet3 ? row.u8(0) : row.u16(0);
    // One mask bit per column: N = 10 gives 2 bytes.
    std::size_t maskLen = (N + 7) / 8;
    std::size_t L = row.size();
    if (L < countSize + maskLen)
        corrupt("row shorter than its null mask");
    ByteView mask = row.sub(L - maskLen, maskLen);

    std::vector<std::size_t> off;
    std::size_t V = 0;
    if (def.varColumns > 0) {
        if (jet3) {
            off = jet3VarOffsets(row, maskLen, V);
        } else {
            if (L < maskLen + 2 + countSize)
                corrupt("row too short");
            // The Jet 4 count is a 16-bit word before the mask, and entry i of the table lies at L
            // - maskLen - 4 - 2i.
            V = row.u16(L - maskLen - 2);
            // The V + 1 two-byte entries plus the count word must fit between the row start and
            // the mask.
            if (L < maskLen + 4 + 2 * V)
                corrupt("variable offset table outside the row");
            off.resize(V + 1);
            for (std::size_t i = 0; i <= V; ++i)
                off[i] = row.u16(L - maskLen - 4 - 2 * i);
        }
    }
    std::size_t dataEnd = L - maskLen;  // variable data never reach the mask

    std::vector<Field> out(def.columns.size());
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        const catalog::ColumnDef &c = def.columns[i];
        std::size_t num = static_cast<std::size_t>(c.column.number);
        Field &fld = out[i];
        // Such a field keeps its defaults, so it decodes as absent.
        if (num >= N)
            continue;  // the row predates this column
        // Column number 10 reads mask byte 1, bit 2; a set bit means a value is stored.
        fld.present = (mask.u8(num / 8) >> (num % 8)) & 1;
        // A Boolean stores no data; its value is the mask bit itself.
        if (c.column.type == ColumnType::Boolean || !fld.present)
            continue;
        if (c.column.fixedLength) {
            // The type sets the size where it fixes one; other fixed columns use their declared
            // length.
            std::size_t size = c.column.length;
            switch (c.column.type) {
            case ColumnType::Byte: size = 1; break;
            case ColumnType::Int: size = 2; break;
            case ColumnType::Long: case ColumnType::Float: size = 4; break;
            case ColumnType::Money: case ColumnType::Double: case ColumnType::DateTime:
            case ColumnType::BigInt: size = 8; break;
            case ColumnType::Guid: size = 16; break;
            case ColumnType::Numeric: size = 17; break;
            default: break;
            }
            // Fixed offsets count from just after the column count.
            std::size_t start = countSize + c.fixedOffset;
            if (start + size > dataEnd) {
                fld.present = false;  // the row's fixed area predates the column
                continue;
            }
            fld.bytes = row.sub(start, size);
        } else {
            if (c.varIndex >= V) {
                fld.present = false;
                continue;
            }
            // A variable column runs from its own offset to the next one; the extra final entry
            // closes the last column.
            std::size_t a = off[c.varIndex], b = off[c.varIndex + 1];
            if (b < a || b > dataEnd)
                corrupt("variable column outside its row");
            fld.bytes = row.sub(a, b - a);
        }
    }
    return out;
}

Value decodeField(const catalog::ColumnDef &c, const Field &fld, Format f,
                  const value::CodePage &cp, page::Pager &pager)
{
    if (c.column.type == ColumnType::Boolean)
        return fld.present;
    if (!fld.present)
        return std::monostate{};
    ByteView b = fld.bytes;
    auto need = [&](std::size_t n) { b.need(0, n, "value shorter than its type"); };
    switch (c.column.type) {
    case ColumnType::Byte: need(1); return static_cast<std::int64_t>(b.u8(0));
    // The int16 cast sign-extends: bytes FF FF give -1.
    case ColumnType::Int: need(2); return static_cast<std::int64_t>(static_cast<std::int16_t>(b.u16(0)));
    case ColumnType::Long: need(4); return static_cast<std::int64_t>(b.i32(0));
    case ColumnType::Complex: need(4); return static_cast<std::int64_t>(b.i32(0));
    case ColumnType::BigInt: need(8); return util::i64(b.data());
    case ColumnType::Money: need(8); return Currency{util::i64(b.data())};
    case ColumnType::Float: need(4); return static_cast<double>(util::f32(b.data()));
    case ColumnType::Double: need(8); return util::f64(b.data());
    case ColumnType::DateTime: need(8); return DateTime{util::f64(b.data())};
    case ColumnType::Guid: need(16); return Guid{value::formatGuid(b)};
    case ColumnType::Numeric: need(17); return Decimal{value::decodeNumeric(b, c.column.scale)};
    case ColumnType::Text:
        // Jet 3 text goes through the code page; Jet 4 text goes through decodeJet4Text.
        return f == Format::Jet3 ? cp.decode(b) : value::decodeJet4Text(b);
    case ColumnType::Memo: {
        // The field holds a long value header, so the text is first assembled from its LVAL rows.
        auto bytes = lval::readLongValue(pager, b);
        ByteView v(bytes.data(), bytes.size());
        return f == Format::Jet3 ? cp.decode(v) : value::decodeJet4Text(v);
    }
    case ColumnType::Ole:
        return Bytes(lval::readLongValue(pager, b));
    default:
        // Remaining types are returned as their raw bytes.
        return Bytes(b.data(), b.data() + b.size());
    }
}

Row decodeRow(ByteView row, const catalog::TableDef &def, Format f, const value::CodePage &cp,
              page::Pager &pager)
{
    auto fields = parseRow(row, def, f);
    Row out;
    out.reserve(fields.size());
    // parseRow sized its result by def.columns, so fields[i] pairs with def.columns[i].
    for (std::size_t i = 0; i < fields.size(); ++i)
        out.push_back(decodeField(def.columns[i], fields[i], f, cp, pager));
    return out;
}

} // namespace jet::row
