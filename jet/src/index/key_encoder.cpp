/*
 * Turns a row's key column values into one byte string whose unsigned bytewise order is the index
 * order. encodeKey walks the columns and calls appendKeyPart for each. appendKeyPart writes a flag
 * byte, then a value form chosen by column type, using the local helpers for big-endian integers,
 * IEEE reals, 8-byte binary pieces, GUID bytes and scaled decimals; text goes to appendTextKey.
 * Descending columns get their value bytes inverted, either by the shared step at the end of
 * appendKeyPart or inside the helper that builds that form.
 */
#include "index/key_encoder.h"

#include <cmath>
#include <cstring>
#include <string>

#include "convert/utf16.h"
#include "jet/error.h"

namespace jet::index {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low `bytes` bytes of v, most significant first; higher bits are dropped, so -1 with
// bytes 2 gives FF FF.
void appendBigEndian(Bytes &out, std::uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Bitwise NOT of every byte from index `from` to the end, which reverses the unsigned order of
// that tail.
void invertFrom(Bytes &out, size_t from)
{
    for (size_t i = from; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
}

[[noreturn]] void wrongValue(ColumnType t)
{
    throw Error(ErrorCode::Conversion,
                "value does not suit an index column of type " + std::to_string(static_cast<int>(t)));
}

// Integer view of a value: true becomes -1 and false 0, and any other alternative throws
// Conversion.
std::int64_t integerOf(const Value &v, ColumnType t)
{
    if (auto *i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto *b = std::get_if<bool>(&v)) return *b ? -1 : 0;
    wrongValue(t);
}

// A DateTime contributes its day count and an integer is widened, so either can fill a real
// column.
double realOf(const Value &v, ColumnType t)
{
    if (auto *d = std::get_if<double>(&v)) return *d;
    if (auto *dt = std::get_if<DateTime>(&v)) return dt->days;
    if (auto *i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    wrongValue(t);
}

// IEEE value, most significant byte first; non-negative values get the sign
// bit set, negative ones are inverted, so bytewise order is numeric order.
void appendReal(Bytes &out, std::uint64_t bits, int bytes)
{
    const size_t from = out.size();
    appendBigEndian(out, bits, bytes);
    // Example: 1.0 as a double is 3F F0 00.. and becomes BF F0 00..; -1.0 is BF F0 00.. and
    // becomes 40 0F FF.., which sorts below 1.0.
    if (out[from] & 0x80) invertFrom(out, from);
    else out[from] ^= 0x80;
}

// Binary data in pieces of 8 bytes; a piece followed by more data ends with
// 0x09, the last one is zero-padded and ends with its real length.
void appendBinary(Bytes &out, const std::uint8_t *data, size_t len, bool ascending)
{
    size_t i = 0;
    // Runs at least once, so empty data still gives one piece: eight zero bytes and length 0.
    do {
        const size_t n = std::min<size_t>(8, len - i);
        // Since n is at most 8, the closing length byte is always below the 0x09 continuation
        // mark, so a value that ends here sorts before a longer one sharing its first pieces; zero
        // padding does the same inside a piece.
        const bool last = i + n >= len;
        const size_t from = out.size();
        for (size_t k = 0; k < 8; ++k) out.push_back(k < n ? data[i + k] : 0);
        // Descending: the last piece is inverted together with its length byte, while a
        // continuation piece is inverted before 0x09 is appended, so that 0x09 stays as written.
        if (last) {
            out.push_back(static_cast<std::uint8_t>(n));
            if (!ascending) invertFrom(out, from);
        } else {
            if (!ascending) invertFrom(out, from);
            out.push_back(0x09);
        }
        i += n;
    } while (i < len);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hex digits of the GUID text in the order written, two per byte; braces and hyphens are skipped
// wherever they appear, and any other character, an odd digit count or a byte count other than 16
// throws Conversion.
Bytes guidTextOrder(const std::string &text, ColumnType t)
{
    Bytes b;
    int hi = -1;
    for (char c : text) {
        if (c == '{' || c == '}' || c == '-') continue;
        const int d = hexDigit(c);
        if (d < 0) wrongValue(t);
        if (hi < 0) hi = d;
        else { b.push_back(static_cast<std::uint8_t>(hi * 16 + d)); hi = -1; }
    }
    if (b.size() != 16 || hi >= 0) wrongValue(t);
    return b;
}

// Unscaled magnitude of a decimal text at the column's scale.
bool decimalUnscaled(const std::string &text, unsigned scale, bool &negative, unsigned __int128 &mag)
{
    // Example at scale 2: "-12.5" reads 1, 2, 5 into mag = 125 with one fraction digit, then the
    // padding loop makes it 1250, with negative set.
    size_t i = 0;
    negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    mag = 0;
    unsigned fraction = 0;
    bool point = false, digits = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // Both '.' and ',' act as the decimal point; a second one rejects the text.
        if (c == '.' || c == ',') { if (point) return false; point = true; continue; }
        if (c < '0' || c > '9') return false;
        digits = true;
        if (point) {
            // Digits past the column scale are accepted only when they are zeros, so "1.250" at
            // scale 2 gives 125 but "1.255" fails.
            if (fraction == scale) { if (c != '0') return false; continue; }
            ++fraction;
        }
        mag = mag * 10 + static_cast<unsigned>(c - '0');
    }
    for (; fraction < scale; ++fraction) mag *= 10;
    // A negative zero such as "-0.00" is keyed the same as zero.
    if (mag == 0) negative = false;
    // A text holding only a sign or a point has no digit and fails.
    return digits;
}

} // namespace

bool keyTypeSupported(ColumnType t)
{
    switch (t) {
    case ColumnType::Boolean: case ColumnType::Byte: case ColumnType::Int: case ColumnType::Long:
    case ColumnType::Money: case ColumnType::Float: case ColumnType::Double:
    case ColumnType::DateTime: case ColumnType::Binary: case ColumnType::Text: case ColumnType::Memo:
    case ColumnType::Guid: case ColumnType::Numeric: case ColumnType::Ole:
        return true;
    default:
        return false;
    }
}

void appendKeyPart(const KeyColumn &col, const Value &v, Bytes &out)
{
    // The type is checked before the value, so an unsupported type throws even when the value is
    // null.
    if (!keyTypeSupported(col.type))
        throw Error(ErrorCode::IndexUnsupported,
                    "cannot index a column of type " + std::to_string(static_cast<int>(col.type)));
    const bool asc = col.ascending;
    if (col.type == ColumnType::Boolean) {
        // A boolean is never null in a key: a missing value is false.
        const bool b = std::holds_alternative<bool>(v) ? std::get<bool>(v)
                     : std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v) != 0 : false;
        out.push_back(asc ? 0x7F : 0x80);
        // In an ascending column true writes 0x00 and false 0xFF, so true sorts first; a
        // descending column swaps the two.
        out.push_back((b == asc) ? 0x00 : 0xFF);
        return;
    }
    if (isNull(v)) {
        // Null is the flag byte alone: ascending 0x00 sorts before a present value's 0x7F, and
        // descending 0xFF sorts after 0x80.
        out.push_back(asc ? 0x00 : 0xFF);
        return;
    }
    out.push_back(asc ? 0x7F : 0x80);
    // Start of the value bytes; the flag byte before it is never inverted by the steps below.
    const size_t from = out.size();
    switch (col.type) {
    case ColumnType::Byte:
        // One unsigned byte with no sign flip; integerOf's result is cut to its low byte.
        out.push_back(static_cast<std::uint8_t>(integerOf(v, col.type)));
        break;
    case ColumnType::Int:
    case ColumnType::Long: {
        const int bytes = col.type == ColumnType::Int ? 2 : 4;
        appendBigEndian(out, static_cast<std::uint64_t>(integerOf(v, col.type)), bytes);
        // Flipping the top bit of two's complement puts negatives first: for Int, -1 (FF FF)
        // becomes 7F FF and 0 becomes 80 00.
        out[from] ^= 0x80;
        break;
    }
    case ColumnType::Money: {
        std::int64_t m;
        if (auto *c = std::get_if<Currency>(&v)) m = c->tenThousandths;
        else m = integerOf(v, col.type) * 10000;
        // A Currency supplies ten-thousandths directly, while a plain integer is scaled, so 3
        // becomes 30000.
        appendBigEndian(out, static_cast<std::uint64_t>(m), 8);
        out[from] ^= 0x80;
        break;
    }
    case ColumnType::Float: {
        // The real value is narrowed to float before its 4 bytes are ordered.
        const float f = static_cast<float>(realOf(v, col.type));
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        appendReal(out, bits, 4);
        break;
    }
    case ColumnType::Double:
    case ColumnType::DateTime: {
        const double d = realOf(v, col.type);
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        appendReal(out, bits, 8);
        break;
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
        auto *s = std::get_if<std::string>(&v);
        if (!s) wrongValue(col.type);
        appendTextKey(col.order, convert::utf8ToUtf16(*s), asc, out);
        return;  // the text key carries its own descending form
    }
    case ColumnType::Binary:
    case ColumnType::Ole: {
        auto *b = std::get_if<Bytes>(&v);
        if (!b) wrongValue(col.type);
        appendBinary(out, b->data(), b->size(), asc);
        return;
    }
    case ColumnType::Guid: {
        auto *g = std::get_if<Guid>(&v);
        if (!g) wrongValue(col.type);
        // The 16 GUID bytes in text order are keyed like binary data.
        const Bytes b = guidTextOrder(g->text, col.type);
        appendBinary(out, b.data(), b.size(), asc);
        return;
    }
    case ColumnType::Numeric: {
        auto *d = std::get_if<Decimal>(&v);
        bool negative;
        unsigned __int128 mag;
        if (!d || !decimalUnscaled(d->text, col.scale, negative, mag)) wrongValue(col.type);
        // Sign byte followed by four 32-bit words of the magnitude, high word first.
        out.push_back(negative ? 0x80 : 0x00);
        for (int w = 3; w >= 0; --w) appendBigEndian(out, static_cast<std::uint32_t>(mag >> (32 * w)), 4);
        // The magnitude is inverted when the value is negative in an ascending column or positive
        // in a descending one.
        if (negative == asc) invertFrom(out, from);
        // The sign byte is then set the same way for either direction: 0x00 for negative and 0xFF
        // otherwise.
        out[from] = negative ? 0x00 : 0xFF;
        return;
    }
    default:
        break;
    }
    // Shared descending step for the fixed-size types that break out of the switch.
    if (!asc) invertFrom(out, from);
}

Bytes encodeKey(const std::vector<KeyColumn> &cols, const std::vector<Value> &values)
{
    Bytes out;
    for (size_t i = 0; i < cols.size(); ++i)
        appendKeyPart(cols[i], i < values.size() ? values[i] : Value{}, out);
    return out;
}

} // namespace jet::index
