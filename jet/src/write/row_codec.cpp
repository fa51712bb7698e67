/*
 * Converts between column values and the bytes of a table row on a Jet 3 or Jet 4 data page.
 * splitRow cuts a stored row into per-column byte fields and presence flags, using the null mask
 * at the row's end and the variable-offset table before it. buildRow does the reverse and can pad
 * a row to an exact length. encodeFixed, encodeText and decodeValue translate single fields
 * between Value variants and bytes, and readLongValue follows memo and OLE headers to their
 * inline, single-row or chained data. Boolean columns store no bytes: their value is the null-mask
 * bit itself.
 */
#include "write/row_codec.h"

#include <cstdio>
#include <cstring>

#include "convert/utf16.h"
#include "util/bytes.h"
#include "util/span.h"
#include "write/data_page.h"

namespace jet::write {

namespace {

// Why a character cannot be stored: its code point, and itself when it is
// visible (not a control character).
std::string unstorable(const std::string &utf8, std::uint32_t ch, const value::CodePage &cp, const ColumnDef &c)
{
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
    std::string s = "character ";
    s += code;
    // When the code point is U+FFFD but its source bytes are not the encoding of U+FFFD itself,
    // the replacement came from bytes that did not decode.
    if (ch == 0xFFFD && utf8 != "\xEF\xBF\xBD") s += " (bytes that are not UTF-8)";
    else if (ch >= 0xA0) s += " '" + utf8 + "'";
    return s + " cannot be stored in code page " + std::to_string(cp.number()) + " (column " + c.name + ")";
}

// The first three groups are stored little-endian, so bytes 0-3, 4-5 and 6-7 are reversed when
// printed, and the last eight print in order. For example, stored bytes 33 22 11 00 55 44 77 66 88
// 99 AA … give {00112233-4455-6677-8899-AA…}.
std::string guidText(const std::uint8_t *p)
{
    static const char *hex = "0123456789ABCDEF";
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string s = "{";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += hex[p[order[i]] >> 4];
        s += hex[p[order[i]] & 15];
    }
    return s + "}";
}

// Byte 0 carries the sign in its top bit, and bytes 1-16 are four 32-bit words taken most
// significant first. For example, a value of 12345 with scale 2 gives "123.45", and 5 with scale 2
// gives "0.05".
std::string decimalText(const std::uint8_t *p, int scale)
{
    unsigned __int128 v = 0;
    for (int w = 0; w < 4; ++w) v = (v << 32) | util::u32(p + 1 + 4 * w);
    std::string digits;
    for (unsigned __int128 x = v; x > 0; x /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(x % 10)));
    while (static_cast<int>(digits.size()) <= scale) digits.insert(digits.begin(), '0');
    std::string s = (p[0] & 0x80) && v != 0 ? "-" : "";
    s += digits.substr(0, digits.size() - scale);
    if (scale) s += "." + digits.substr(digits.size() - scale);
    return s;
}

} // namespace

// Stored row layout, from the front: column count (1 byte on Jet 3, 2 on Jet 4), fixed area,
// variable data, offset table, variable count, and the null mask at the very end. Boolean columns
// get a presence flag but no bytes.
RawRow splitRow(const Layout &l, const TableDef &t, const std::uint8_t *row, std::size_t len)
{
    const util::ByteView v(row, len);
    RawRow out;
    out.present.assign(t.columns.size(), false);
    out.bytes.assign(t.columns.size(), {});
    const bool j3 = l.jet3();
    const std::size_t nsize = j3 ? 1 : 2;
    v.need(0, nsize, "row too short");
    const std::uint32_t n = j3 ? row[0] : util::u16(row);
    // One mask bit per stored column, rounded up; 10 columns need 2 bytes.
    const std::size_t m = (n + 7) / 8;
    v.need(nsize, m, "row too short for its null mask");
    const std::uint8_t *mask = row + len - m;
    // Column numbers at or above the stored count read as null, so older rows show newer columns
    // as absent.
    auto bit = [&](std::uint16_t num) { return num < n && (mask[num / 8] >> (num % 8)) & 1; };

    std::vector<std::uint32_t> off;  // variable offsets, entry V = end of data
    std::uint32_t varCount = 0;
    std::size_t fixedEnd = len - m;
    if (t.varColumns > 0) {
        if (j3) {
            const std::size_t e = len - 1;
            v.need(0, m + 2, "row too short");
            varCount = row[e - m];
            // On Jet 3 offsets are single bytes, so each 256-byte block of row length beyond the
            // first adds a jump entry; a 600-byte row has 2. The jump entries sit just before the
            // variable count, and the offsets sit before them with off[0] nearest.
            std::size_t jumps = (len - 1) / 256;
            if (e < m + jumps + 1 + varCount) util::corrupt("row variable table out of bounds");
            const std::size_t p = e - m - jumps - 1;
            // If the end-offset byte at p - varCount lies below byte 256 * jumps, one fewer jump
            // is assumed.
            if (jumps && ((p - varCount) / 256) < jumps) --jumps;
            std::size_t used = 0;
            for (std::uint32_t i = 0; i <= varCount; ++i) {
                while (used < jumps && row[e - m - 1 - used] == i) ++used;
                off.push_back(static_cast<std::uint32_t>(row[p - i] + 256 * used));
            }
        } else {
            v.need(0, m + 2, "row too short");
            // On Jet 4 the count is 2 bytes just before the mask, off[0] comes next, and off[i]
            // lies 2*i bytes further back.
            varCount = util::u16(row + len - m - 2);
            if (len < m + 4 + 2 * static_cast<std::size_t>(varCount)) util::corrupt("row variable table out of bounds");
            for (std::uint32_t i = 0; i <= varCount; ++i)
                off.push_back(util::u16(row + len - m - 4 - 2 * i));
        }
        // The fixed area ends where the first variable field begins.
        fixedEnd = off.empty() ? len : off[0];
        // Offsets must not decrease and must stay inside the row; otherwise the row is reported as
        // corrupt.
        for (std::uint32_t i = 0; i < varCount; ++i)
            if (off[i] > off[i + 1] || off[i + 1] > len) util::corrupt("row variable offsets out of order");
    }
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const ColumnDef &c = t.columns[i];
        if (c.type == ColumnType::Boolean) {
            out.present[i] = bit(c.number);
            continue;
        }
        if (!bit(c.number)) continue;
        if (c.fixed()) {
            // Fixed offsets count from just after the column-count field.
            const std::size_t at = nsize + c.fixedOffset;
            if (at + c.length > fixedEnd) continue;  // the row predates the column
            out.bytes[i].assign(row + at, row + at + c.length);
            out.present[i] = true;
        } else {
            // A variable index past the stored count means the row predates the column, so the
            // column reads as absent even when its mask bit is set.
            if (c.varIndex >= varCount) continue;
            out.bytes[i].assign(row + off[c.varIndex], row + off[c.varIndex + 1]);
            out.present[i] = true;
        }
    }
    return out;
}

// Fixed columns get their full length in the zeroed fixed area: shorter bytes leave trailing zeros
// and longer ones are cut. Variable fields are laid out in varIndex order. With padTo nonzero, the
// result is exactly padTo bytes, or an empty Raw when the row cannot fit in that length.
Raw buildRow(const Layout &l, const TableDef &t, const RawRow &row, std::size_t padTo)
{
    const bool j3 = l.jet3();
    const std::uint16_t n = t.maxColumns;
    const std::size_t m = (n + 7) / 8;
    const std::size_t nsize = j3 ? 1 : 2;
    Raw body(nsize + t.fixedAreaSize(), 0);
    if (j3) body[0] = static_cast<std::uint8_t>(n);
    else util::put16(body.data(), n);
    std::vector<std::uint8_t> mask(m, 0);
    const std::uint16_t slots = t.varColumns > 0 ? t.varSlots() : 0;
    std::vector<const Raw *> var(slots, nullptr);
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const ColumnDef &c = t.columns[i];
        // Every present column sets its mask bit, including Boolean columns, which then carry no
        // bytes.
        if (row.present[i] && c.number < n) mask[c.number / 8] |= static_cast<std::uint8_t>(1u << (c.number % 8));
        if (c.type == ColumnType::Boolean || !row.present[i]) continue;
        if (c.fixed()) {
            const Raw &b = row.bytes[i];
            std::memcpy(body.data() + nsize + c.fixedOffset, b.data(), std::min<std::size_t>(b.size(), c.length));
        } else if (c.varIndex < slots) {
            var[c.varIndex] = &row.bytes[i];
        }
    }
    // Without variable columns there is no offset table and no count, only the fixed area and the
    // mask.
    if (slots == 0 && t.varColumns == 0) {
        if (padTo) {
            if (padTo < body.size() + m) return {};
            body.resize(padTo - m, 0);
        }
        body.insert(body.end(), mask.begin(), mask.end());
        return body;
    }
    // off[i] is where slot i starts and off[slots] is where the data ends. An absent slot has the
    // same offset as the next one, so it reads back as an empty field.
    std::vector<std::uint32_t> off(slots + 1);
    for (std::uint16_t i = 0; i < slots; ++i) {
        off[i] = static_cast<std::uint32_t>(body.size());
        if (var[i]) body.insert(body.end(), var[i]->begin(), var[i]->end());
    }
    off[slots] = static_cast<std::uint32_t>(body.size());
    if (!j3) {
        // The total is the data, plus one offset per slot and the end offset, plus the 2-byte
        // count, plus the mask.
        std::size_t total = body.size() + 2 + 2 * slots + 2 + m;
        if (padTo) {
            if (padTo < total) return {};
            body.resize(body.size() + (padTo - total), 0);  // between the data and the end field
        }
        Raw out = body;
        out.resize(out.size() + 2);
        util::put16(out.data() + out.size() - 2, static_cast<std::uint16_t>(off[slots]));
        // The end offset is written first and the others in descending order, so off[0] lands next
        // to the count, where splitRow reads it.
        for (int i = slots - 1; i >= 0; --i) {
            out.resize(out.size() + 2);
            util::put16(out.data() + out.size() - 2, static_cast<std::uint16_t>(off[i]));
        }
        out.resize(out.size() + 2);
        util::put16(out.data() + out.size() - 2, slots);
        out.insert(out.end(), mask.begin(), mask.end());
        return out;
    }
    // Jet 3: one-byte offsets plus a jump table sized by the row length.
    std::size_t jumps = 0, length = 0;
    if (padTo) {
        // With padding, the jump count follows from the fixed final length; a padTo of 600 gives
        // 2.
        jumps = (padTo - 1) / 256;
        const std::size_t need = body.size() + 1 + slots + jumps + 1 + m;
        if (padTo < need) return {};
        body.resize(body.size() + (padTo - need), 0);
        length = padTo;
        // The padding must not make an offset need a jump the table lacks.
        if (off[slots] > 0 && (off[slots] - 0) / 256 > jumps) return {};
    } else {
        // Length and jump count depend on each other, so this repeats until they agree. For
        // example, 260 body bytes, 2 slots and a 1-byte mask give a length of 265, which needs 1
        // jump; the new length of 266 still needs 1, so the loop stops.
        for (;;) {
            length = body.size() + 1 + slots + jumps + 1 + m;
            const std::size_t need = (length - 1) / 256;
            if (need == jumps) break;
            jumps = need;
        }
    }
    if (off[slots] > 255 && off[slots] / 256 > jumps) return {};
    // After padding the data end moves; offsets stay where the data is.
    std::vector<std::uint8_t> jump(jumps, 0xFF);
    // Each jump entry is the first slot whose offset reaches 256*k, and 0xFF remains when none
    // does. Offsets 10, 200, 300 and 520 give jump entries 2 and 3.
    for (std::size_t k = 1; k <= jumps; ++k)
        for (std::uint16_t i = 0; i <= slots; ++i)
            if (off[i] >= 256 * k) { jump[k - 1] = static_cast<std::uint8_t>(i); break; }
    Raw out = body;
    // Only the low byte of each offset is kept; the jump table supplies the high part.
    out.push_back(static_cast<std::uint8_t>(off[slots] & 0xFF));
    for (int i = slots - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(off[i] & 0xFF));
    // Jumps are written last-first so that jump[0] sits beside the count, as splitRow expects.
    for (int k = static_cast<int>(jumps) - 1; k >= 0; --k) out.push_back(jump[k]);
    out.push_back(static_cast<std::uint8_t>(slots));
    out.insert(out.end(), mask.begin(), mask.end());
    (void)length;
    return out;
}

// The integer types also accept a bool, stored as -1 or 0. Float, Double and DateTime also accept
// a DateTime's day count or an integer. Values are cut to the column width, so 300 in a Byte
// column stores 44.
Raw encodeFixed(const ColumnDef &c, const Value &v)
{
    Raw b(c.length, 0);
    auto integer = [&]() -> std::int64_t {
        if (auto *i = std::get_if<std::int64_t>(&v)) return *i;
        if (auto *x = std::get_if<bool>(&v)) return *x ? -1 : 0;
        throw Error(ErrorCode::Conversion, "value does not suit column " + c.name);
    };
    auto real = [&]() -> double {
        if (auto *d = std::get_if<double>(&v)) return *d;
        if (auto *d = std::get_if<DateTime>(&v)) return d->days;
        if (auto *i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
        throw Error(ErrorCode::Conversion, "value does not suit column " + c.name);
    };
    switch (c.type) {
    case ColumnType::Byte: b.assign(1, static_cast<std::uint8_t>(integer())); break;
    case ColumnType::Int: b.resize(2); util::put16(b.data(), static_cast<std::uint16_t>(integer())); break;
    case ColumnType::Long: b.resize(4); util::put32(b.data(), static_cast<std::uint32_t>(integer())); break;
    case ColumnType::BigInt: b.resize(8); util::put64(b.data(), static_cast<std::uint64_t>(integer())); break;
    case ColumnType::Money: {
        b.resize(8);
        // Money is stored in ten-thousandths, so the integer 5 becomes 50000.
        const std::int64_t m = std::holds_alternative<Currency>(v) ? std::get<Currency>(v).tenThousandths : integer() * 10000;
        util::put64(b.data(), static_cast<std::uint64_t>(m));
        break;
    }
    case ColumnType::Float: {
        b.resize(4);
        const float f = static_cast<float>(real());
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        util::put32(b.data(), bits);
        break;
    }
    case ColumnType::Double:
    // A DateTime is stored as its days as an 8-byte double, the same encoding as Double.
    case ColumnType::DateTime: {
        b.resize(8);
        const double d = real();
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        util::put64(b.data(), bits);
        break;
    }
    case ColumnType::Guid: {
        auto *g = std::get_if<Guid>(&v);
        if (!g) throw Error(ErrorCode::Conversion, "value does not suit column " + c.name);
        std::vector<std::uint8_t> t;
        int hi = -1;
        // Hex digits are taken in order and anything else, such as braces and dashes, is skipped;
        // exactly 16 bytes must result.
        for (char ch : g->text) {
            int d = (ch >= '0' && ch <= '9') ? ch - '0' : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10 : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
            if (d < 0) continue;
            if (hi < 0) hi = d; else { t.push_back(static_cast<std::uint8_t>(hi * 16 + d)); hi = -1; }
        }
        if (t.size() != 16) throw Error(ErrorCode::Conversion, "bad GUID for column " + c.name);
        // This is the same byte order guidText uses, here mapping text order back to stored order.
        const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        b.assign(16, 0);
        for (int i = 0; i < 16; ++i) b[order[i]] = t[i];
        break;
    }
    case ColumnType::Numeric: {
        auto *d = std::get_if<Decimal>(&v);
        if (!d) throw Error(ErrorCode::Conversion, "value does not suit column " + c.name);
        unsigned __int128 mag = 0;
        bool neg = false, point = false;
        int frac = 0;
        // A '-' anywhere makes the value negative, and each digit after a '.' counts toward the
        // fraction. The magnitude is then scaled up to the column scale, so "-1.5" with scale 3
        // becomes magnitude 1500 with sign byte 0x80.
        for (char ch : d->text) {
            if (ch == '-') neg = true;
            else if (ch == '.') point = true;
            else if (ch >= '0' && ch <= '9') { mag = mag * 10 + static_cast<unsigned>(ch - '0'); if (point) ++frac; }
        }
        for (; frac < c.scale; ++frac) mag *= 10;
        b.assign(17, 0);
        // Negative zero is stored without its sign.
        b[0] = neg && mag ? 0x80 : 0x00;
        for (int w = 0; w < 4; ++w) util::put32(b.data() + 1 + 4 * w, static_cast<std::uint32_t>(mag >> (32 * (3 - w))));
        break;
    }
    case ColumnType::Binary: {
        auto *x = std::get_if<Bytes>(&v);
        if (!x) throw Error(ErrorCode::Conversion, "value does not suit column " + c.name);
        b = *x;
        break;
    }
    case ColumnType::Text: {
        // Fixed-length text: plain UCS-2 / code page, zero padded.
        break;
    }
    default:
        throw Error(ErrorCode::Unsupported, "cannot write column " + c.name + " of this type");
    }
    return b;
}

// Jet 3 stores one code-page byte per character and rejects any character the code page lacks. Jet
// 4 writes either UTF-16 low byte first, or a compressed form: FF FE followed by one byte per
// unit.
Raw encodeText(const Layout &l, const value::CodePage &cp, const ColumnDef &c, const std::string &utf8)
{
    Raw out;
    if (l.jet3()) {
        out.reserve(utf8.size());
        for (std::size_t i = 0; i < utf8.size();) {
            const std::size_t at = i;
            const std::uint32_t ch = value::nextCodePoint(utf8, i);
            const int b = cp.encode(ch);
            if (b < 0) throw Error(ErrorCode::Conversion, unstorable(utf8.substr(at, i - at), ch, cp, c));
            out.push_back(static_cast<std::uint8_t>(b));
        }
        return out;
    }
    const std::u16string u = convert::utf8ToUtf16(utf8);
    // Compression needs flag bit 0x01, a variable column, 3 to 1024 units, and every unit between
    // 0x01 and 0xFF. So "abc" becomes FF FE 61 62 63.
    bool compress = (c.extFlags & 0x01) && !c.fixed() && u.size() > 2 && u.size() <= 1024;
    for (char16_t ch : u) compress = compress && ch >= 0x01 && ch <= 0xFF;
    if (compress) {
        out = {0xFF, 0xFE};
        for (char16_t ch : u) out.push_back(static_cast<std::uint8_t>(ch));
        return out;
    }
    for (char16_t ch : u) {
        out.push_back(static_cast<std::uint8_t>(ch));
        out.push_back(static_cast<std::uint8_t>(ch >> 8));
    }
    return out;
}

std::string decodeText(const Layout &l, const value::CodePage &cp, const std::uint8_t *p, std::size_t n)
{
    if (l.jet3()) return cp.decode(util::ByteView(p, n));
    std::u16string u;
    // After the FF FE marker, decoding starts in one-byte mode and each zero byte toggles between
    // one-byte and two-byte units. A lone trailing byte in two-byte mode is dropped.
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        bool compressed = true;
        for (std::size_t i = 2; i < n;) {
            if (p[i] == 0) { compressed = !compressed; ++i; continue; }
            if (compressed) { u += char16_t(p[i]); ++i; }
            else if (i + 1 < n) { u += static_cast<char16_t>(util::u16(p + i)); i += 2; }
            else break;
        }
    } else {
        // Unmarked text is plain two-byte units; an odd final byte is ignored.
        for (std::size_t i = 0; i + 1 < n; i += 2) u += static_cast<char16_t>(util::u16(p + i));
    }
    return convert::utf16ToUtf8(u);
}

// The top two bits of the first word choose the form: 2 means the data follows the 12-byte header
// inline; 1 means one long-value row at the packed RowId in bytes 4-7; 0 means a chain whose
// pieces each begin with the next piece's packed RowId. The low 30 bits give the total length.
Raw readLongValue(Transaction &tx, const Raw &f)
{
    if (f.size() < 12) util::corrupt("long value header too short");
    const std::uint32_t word = util::u32(f.data());
    const std::uint32_t total = word & 0x3FFFFFFF;
    const std::uint32_t kind = word >> 30;
    if (kind == 2) {
        return Raw(f.begin() + 12, f.end());
    }
    const Layout &l = tx.layout();
    RowId at = RowId::unpack(util::u32(f.data() + 4));
    Raw out;
    // Reading stops at the total length, at a zero next pointer, or after 600000 pieces. The
    // result is then cut to exactly the total.
    for (int guard = 0; guard < 600000 && out.size() < total; ++guard) {
        const auto &p = tx.page(at.page);
        // The target must be a data page, type byte 0x01.
        if (p[0] != 0x01) util::corrupt("long value points to a page that is not a data page");
        std::uint32_t s, e;
        rowBounds(l, p, at.row, s, e);
        if (kind == 1) {
            out.assign(p.begin() + s, p.begin() + e);
            break;
        }
        if (e - s < 4) util::corrupt("long value piece too short");
        const std::uint32_t next = util::u32(p.data() + s);
        out.insert(out.end(), p.begin() + s + 4, p.begin() + e);
        if (!next) break;
        at = RowId::unpack(next);
    }
    // A chain that ends before the stated length is reported as corrupt rather than returned
    // short.
    if (out.size() < total) util::corrupt("long value shorter than its length");
    out.resize(total);
    return out;
}

Value decodeValue(Transaction &tx, const ColumnDef &c, bool present, const Raw &b)
{
    // A Boolean's value is its presence bit; any other absent column yields a default Value.
    if (c.type == ColumnType::Boolean) return present;
    if (!present) return {};
    const Layout &l = tx.layout();
    // Fixed types need at least their full width of bytes; anything shorter is reported as
    // corrupt.
    auto need = [&](std::size_t n) { if (b.size() < n) util::corrupt("value too short for its type"); };
    switch (c.type) {
    case ColumnType::Byte: need(1); return std::int64_t{b[0]};
    case ColumnType::Int: need(2); return std::int64_t{util::i16(b.data())};
    case ColumnType::Long: need(4); return std::int64_t{util::i32(b.data())};
    case ColumnType::BigInt: need(8); return util::i64(b.data());
    case ColumnType::Money: need(8); return Currency{util::i64(b.data())};
    case ColumnType::Float: need(4); return static_cast<double>(util::f32(b.data()));
    case ColumnType::Double: need(8); return util::f64(b.data());
    case ColumnType::DateTime: need(8); return DateTime{util::f64(b.data())};
    case ColumnType::Guid: need(16); return Guid{guidText(b.data())};
    case ColumnType::Numeric: need(17); return Decimal{decimalText(b.data(), c.scale)};
    case ColumnType::Binary: return Bytes(b);
    case ColumnType::Text: return decodeText(l, tx.codePage(), b.data(), b.size());
    // Memo data is reassembled from its long-value rows first, then decoded as text.
    case ColumnType::Memo: {
        const Raw data = readLongValue(tx, b);
        return decodeText(l, tx.codePage(), data.data(), data.size());
    }
    case ColumnType::Ole: return Bytes(readLongValue(tx, b));
    // Any other type is returned as its raw field bytes.
    default: return Bytes(b);
    }
}

} // namespace jet::write
