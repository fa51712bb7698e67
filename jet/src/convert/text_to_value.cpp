/*
 * Converts text into the typed Value that a column of a given type expects, or throws Error with
 * Conversion, TooLong or Unsupported. textToValue checks the UTF-8 and keeps text and memo values
 * untrimmed apart from a length test. It trims every other input, maps blank input to null, and
 * dispatches on the column type. The numeric converters share parseDecimal, which turns text into
 * a Decimal10 of digits, point position and exponent. They also share scaledInteger and roundsUp,
 * which scale that exactly into a 128-bit integer and round half away from zero. Dates are parsed
 * by hand and turned into days from 1899-12-30 by dateToDays.
 */
#include "convert/text_to_value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "convert/utf16.h"
#include "jet/error.h"

namespace jet::convert {

namespace {

// Every refusal has the same message shape: the text, what it should have been, and the column
// name.
[[noreturn]] void refuse(const Column &col, std::string_view text, const char *what)
{
    throw Error(ErrorCode::Conversion,
                "\"" + std::string(text) + "\" is not " + what + " (column " + col.name + ")");
}

std::string_view trim(std::string_view s)
{
    // ASCII blanks are stripped once, before the non-breaking spaces, so blanks lying between
    // non-breaking spaces stay.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    // Non-breaking spaces (U+00A0, U+202F) around the value.
    for (bool again = true; again;) {
        again = false;
        // The loop repeats while any pass removed something, so several non-breaking spaces in a
        // row are all removed.
        for (std::string_view nb : {std::string_view("\xC2\xA0"), std::string_view("\xE2\x80\xAF")}) {
            if (s.size() >= nb.size() && s.substr(0, nb.size()) == nb) { s.remove_prefix(nb.size()); again = true; }
            if (s.size() >= nb.size() && s.substr(s.size() - nb.size()) == nb) { s.remove_suffix(nb.size()); again = true; }
        }
    }
    return s;
}

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Normalised decimal: sign, integer digits, fraction digits, exponent.
struct Decimal10 {
    bool negative = false;
    std::string digits;   // integer and fraction digits, no leading zeros kept specially
    int pointPos = 0;     // digits before the decimal point
    int exponent = 0;
};

// Parses "-1 234,56", "12.5", "1e3". Blanks and non-breaking spaces may
// group thousands. Returns false when the text is not a number.
bool parseDecimal(std::string_view s, Decimal10 &d, bool allowExponent)
{
    // A leading sign sets negative, and digits collect both integer and fraction parts, so "-1
    // 234,56" gives digits "123456", pointPos 4 and negative set.
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) d.negative = s[i++] == '-';
    bool point = false, any = false;
    int intDigits = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            d.digits += c;
            if (!point) ++intDigits;
            any = true;
        } else if ((c == ',' || c == '.') && !point) {
            point = true;
        } else if (c == ' ' && !point && any) {
            continue;
        } else if ((c == '\xC2' || c == '\xE2') && !point && any) {
            // U+00A0 / U+202F used as thousands separators
            if (c == '\xC2' && i + 1 < s.size() && s[i + 1] == '\xA0') { ++i; continue; }
            if (c == '\xE2' && i + 2 < s.size() && s[i + 1] == '\x80' && s[i + 2] == '\xAF') { i += 2; continue; }
            return false;
        } else if ((c == 'e' || c == 'E') && allowExponent && any) {
            int e = 0;
            auto r = std::from_chars(s.data() + i + 1 + (i + 1 < s.size() && s[i + 1] == '+'), s.data() + s.size(), e);
            if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
            d.exponent = e;
            break;
        } else {
            return false;
        }
    }
    d.pointPos = intDigits;
    // Text with no digit at all, such as "-" or ".", is not a number.
    return any;
}

// Exact integer value of digits * 10^(scale) when it has no remainder;
// false on overflow or a dropped non-zero digit.
bool scaledInteger(const Decimal10 &d, int scale, unsigned __int128 &out, bool &exact)
{
    out = 0;
    exact = true;
    // Digits before point build out, and dropped non-zero ones clear exact; "0.00005" at scale 4
    // has digits "000005" and pointPos 1, so point is 5, out is 0 and the dropped 5 makes it
    // inexact.
    const int point = d.pointPos + d.exponent + scale;  // digits that stay left of the point
    // Checking out against limit / 10 before each multiply keeps the result near 2^126, inside the
    // 128-bit type.
    const unsigned __int128 limit = (static_cast<unsigned __int128>(1) << 126);
    for (int i = 0; i < static_cast<int>(d.digits.size()); ++i) {
        const int v = d.digits[i] - '0';
        if (i < point) {
            if (out > limit / 10) return false;
            out = out * 10 + static_cast<unsigned>(v);
        } else if (v != 0) {
            exact = false;
        }
    }
    // When point lies past the last digit, zeros are appended: "12.345" at scale 4 has point 6 and
    // five digits, so out becomes 123450.
    for (int i = static_cast<int>(d.digits.size()); i < point; ++i) {
        if (out > limit / 10) return false;
        out *= 10;
    }
    return true;
}

// The first dropped digit decides rounding (half away from zero).
bool roundsUp(const Decimal10 &d, int scale)
{
    const int point = d.pointPos + d.exponent + scale;
    // A negative point means the first dropped position is a zero, so nothing rounds up.
    if (point < 0) return false;
    return point < static_cast<int>(d.digits.size()) && d.digits[point] >= '5';
}

// The signed value of a magnitude already known to fit: for a negative
// one that is up to 2^63, whose negation as int64 would overflow.
std::int64_t withSign(bool negative, unsigned __int128 magnitude)
{
    const auto m = static_cast<std::uint64_t>(magnitude);
    // Negation is done on the unsigned 64-bit value and then cast, so a magnitude of 2^63 becomes
    // the lowest int64.
    return negative ? static_cast<std::int64_t>(0 - m) : static_cast<std::int64_t>(m);
}

std::int64_t toInteger(const Column &col, std::string_view s, std::int64_t lo, std::int64_t hi)
{
    Decimal10 d;
    if (!parseDecimal(s, d, false)) refuse(col, s, "a whole number");
    unsigned __int128 v;
    bool exact;
    // Any dropped non-zero digit refuses the text, while "1,0" passes as 1 because its dropped
    // digit is zero.
    if (!scaledInteger(d, 0, v, exact) || !exact) refuse(col, s, "a whole number");
    // Negative zero is treated as zero, so "-0" is accepted even for Byte.
    const bool neg = d.negative && v != 0;
    // The first test keeps the magnitude small enough for withSign, and the second applies the
    // real bounds: "-1" for Byte passes the first and fails the second, as does
    // "-9223372036854775808" for BigInt, whose lo is one above the int64 minimum.
    if (v > static_cast<unsigned __int128>(hi) + (neg ? 1 : 0)) refuse(col, s, "a number in range");
    const std::int64_t r = withSign(neg, v);
    if (r < lo || r > hi) refuse(col, s, "a number in range");
    return r;
}

double toReal(const Column &col, std::string_view s, bool single)
{
    Decimal10 d;
    if (!parseDecimal(s, d, true)) refuse(col, s, "a number");
    // The digits are rebuilt as plain text with '.' and the exponent, so from_chars parses them
    // whatever separator the input used; the sign is applied afterwards, so "-2,5e1" becomes
    // "2.5e1", then 25, then -25.
    std::string plain = d.digits.substr(0, d.pointPos) + "." + d.digits.substr(d.pointPos) + "e" +
                        std::to_string(d.exponent);
    // With no integer digit the text would start with '.', so a "0" is put in front.
    if (d.pointPos == 0) plain = "0" + plain;
    double v = 0;
    auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v);
    if (r.ec != std::errc() || !std::isfinite(v)) refuse(col, s, "a number in range");
    // For single, values beyond the float range are refused and the rest are rounded to float
    // precision, still returned as double.
    if (single && std::fabs(v) > std::numeric_limits<float>::max()) refuse(col, s, "a number in range");
    if (single) v = static_cast<double>(static_cast<float>(v));
    return d.negative ? -v : v;
}

std::int64_t toMoney(const Column &col, std::string_view s)
{
    std::string_view t = s;
    // At most one trailing suffix from this list, such as "EUR", is removed before the amount is
    // trimmed and parsed.
    for (std::string_view sym : {std::string_view("\xE2\x82\xAC"), std::string_view("EUR")}) {
        if (t.size() >= sym.size() && t.substr(t.size() - sym.size()) == sym) { t.remove_suffix(sym.size()); break; }
    }
    t = trim(t);
    Decimal10 d;
    if (!parseDecimal(t, d, false)) refuse(col, s, "an amount");
    unsigned __int128 v;
    bool exact;
    if (!scaledInteger(d, 4, v, exact)) refuse(col, s, "an amount in range");
    // Amounts are kept in ten-thousandths: "0.00005" gives 0 with a dropped 5, which rounds up to
    // 1, that is 0.0001.
    if (!exact && roundsUp(d, 4)) ++v;
    // The range is that of int64 ten-thousandths: -922337203685477.5808
    // is the lowest amount, one step further from zero than the highest.
    const bool neg = d.negative && v != 0;
    if (v > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()) + (neg ? 1 : 0))
        refuse(col, s, "an amount in range");
    return withSign(neg, v);
}

Decimal toNumeric(const Column &col, std::string_view s)
{
    Decimal10 d;
    if (!parseDecimal(s, d, true)) refuse(col, s, "a number");
    unsigned __int128 v;
    bool exact;
    // Scaling by the column's scale leaves v in units of its last kept decimal.
    if (!scaledInteger(d, col.scale, v, exact)) refuse(col, s, "a number in range");
    if (!exact && roundsUp(d, col.scale)) ++v;
    std::string digits;
    // Decimal digits of v; zero gives an empty string, which the padding below turns into zeros.
    for (unsigned __int128 x = v; x > 0; x /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(x % 10)));
    // A precision of zero is treated as 18.
    const int precision = col.precision ? col.precision : 18;
    if (static_cast<int>(digits.size()) > precision) refuse(col, s, "a number that fits the column");
    while (static_cast<int>(digits.size()) <= col.scale) digits.insert(digits.begin(), '0');
    std::string text = (d.negative && v != 0) ? "-" : "";
    text += digits.substr(0, digits.size() - col.scale);
    if (col.scale) text += "." + digits.substr(digits.size() - col.scale);
    return Decimal{text};
}

bool toBoolean(const Column &col, std::string_view s)
{
    const std::string l = lower(s);
    // Matching is case-insensitive on the whole trimmed text, and "-1" also counts as true;
    // anything else is refused.
    for (const char *t : {"vrai", "oui", "true", "yes", "on", "1", "-1"}) if (l == t) return true;
    for (const char *f : {"faux", "non", "false", "no", "off", "0"}) if (l == f) return false;
    refuse(col, s, "yes or no");
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(int y, int m)
{
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Expects m in 1..12; toDate tests that before calling.
    return m == 2 && leapYear(y) ? 29 : d[m - 1];
}

// Reads up to `max` digits; returns -1 when there is none.
int readNumber(std::string_view s, size_t &i, int max, int *count = nullptr)
{
    // Stops after max digits even when more follow, leaving the rest for the caller to reject;
    // count reports how many digits were read.
    int v = 0, n = 0;
    while (i < s.size() && n < max && s[i] >= '0' && s[i] <= '9') { v = v * 10 + (s[i++] - '0'); ++n; }
    if (count) *count = n;
    return n ? v : -1;
}

bool parseTime(std::string_view s, size_t &i, int &h, int &mi, double &sec)
{
    // Hours take one or two digits, while minutes and any seconds need exactly two; fractional
    // seconds are not read, so the leftover text makes toDate refuse.
    h = readNumber(s, i, 2);
    if (h < 0 || i >= s.size() || s[i] != ':') return false;
    ++i;
    int n = 0;
    mi = readNumber(s, i, 2, &n);
    if (mi < 0 || n != 2) return false;
    sec = 0;
    if (i < s.size() && s[i] == ':') {
        ++i;
        const int whole = readNumber(s, i, 2, &n);
        if (whole < 0 || n != 2) return false;
        sec = whole;
    }
    return h < 24 && mi < 60 && sec < 60;
}

DateTime toDate(const Column &col, std::string_view s, bool dayFirst)
{
    size_t i = 0;
    // A time alone keeps these defaults, so it becomes that time on day zero, 1899-12-30.
    int y = 1899, m = 12, d = 30, h = 0, mi = 0;
    double sec = 0;
    int n1 = 0, n2 = 0, n3 = 0;
    const int a = readNumber(s, i, 4, &n1);
    bool dateDone = false;
    // Four digits followed by '-' select ISO order; month and day take up to two digits each, and
    // a time may follow after 'T' or spaces.
    if (a >= 0 && n1 == 4 && i < s.size() && s[i] == '-') {
        // ISO: yyyy-mm-dd
        ++i;
        m = readNumber(s, i, 2, &n2);
        if (m < 0 || i >= s.size() || s[i] != '-') refuse(col, s, "a date");
        ++i;
        d = readNumber(s, i, 2, &n3);
        y = a;
        if (d < 0) refuse(col, s, "a date");
        dateDone = true;
        if (i < s.size() && (s[i] == 'T' || s[i] == ' ')) {
            ++i;
            while (i < s.size() && s[i] == ' ') ++i;
            if (!parseTime(s, i, h, mi, sec)) refuse(col, s, "a date");
        }
    } else if (a >= 0 && i < s.size() && (s[i] == '/' || s[i] == '-' || s[i] == '.')) {
        const char sep = s[i++];
        const int b = readNumber(s, i, 2, &n2);
        if (b < 0 || i >= s.size() || s[i] != sep) refuse(col, s, "a date");
        ++i;
        int c = readNumber(s, i, 4, &n3);
        if (c < 0 || (n3 != 2 && n3 != 4) || n1 > 2) refuse(col, s, "a date");
        // Two-digit years below 30 go to the 2000s and the rest to the 1900s, so "99" gives 1999.
        if (n3 == 2) c += c < 30 ? 2000 : 1900;
        y = c;
        d = dayFirst ? a : b;
        m = dayFirst ? b : a;
        dateDone = true;
        if (i < s.size() && s[i] == ' ') {
            while (i < s.size() && s[i] == ' ') ++i;
            if (!parseTime(s, i, h, mi, sec)) refuse(col, s, "a date");
        }
    } else {
        // Input such as "12:30" reads 12 as a first number but then finds ':' rather than a
        // separator, so parsing restarts as a time alone.
        i = 0;  // a time alone
        if (!parseTime(s, i, h, mi, sec)) refuse(col, s, "a date");
    }
    // Any leftover character, such as fractional seconds or a trailing word, refuses the whole
    // text.
    if (i != s.size()) refuse(col, s, "a date");
    // Only dates are range-checked; a time alone skips this test.
    if (dateDone && (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)))
        refuse(col, s, "a valid date");
    return DateTime{dateToDays(y, m, d, h, mi, sec)};
}

Guid toGuid(const Column &col, std::string_view s)
{
    std::string_view t = s;
    // Accepts 36 characters bare or 38 within braces; the result is always braced and upper-case.
    if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
    if (t.size() != 36) refuse(col, s, "a GUID");
    std::string out = "{";
    for (size_t i = 0; i < 36; ++i) {
        const char c = t[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') refuse(col, s, "a GUID");
            out += '-';
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else {
            refuse(col, s, "a GUID");
        }
    }
    return Guid{out + "}"};
}

Bytes toBinary(const Column &col, std::string_view s)
{
    Bytes out;
    // Two hex digits per byte, in either case and with no separators; an odd length is refused.
    if (s.size() % 2) refuse(col, s, "hexadecimal bytes");
    for (size_t i = 0; i < s.size(); i += 2) {
        auto hexv = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        const int hi = hexv(s[i]), lo = hexv(s[i + 1]);
        if (hi < 0 || lo < 0) refuse(col, s, "hexadecimal bytes");
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    // Only Binary columns with a nonzero length are limited; Ole values are not length-checked
    // here.
    if (col.type == ColumnType::Binary && col.length && out.size() > col.length)
        throw Error(ErrorCode::TooLong, "value too long for column " + col.name);
    return out;
}

} // namespace

double dateToDays(int year, int month, int day, int hour, int minute, double second)
{
    // Days from 1970-01-01 (civil calendar, proleptic Gregorian).
    const int y = year - (month <= 2);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int mp = (month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Tracing 1970-01-01: y is 1969, era 4, yoe 369, mp 10, doy 306, doe 135080, and 4 × 146097 +
    // 135080 is 719468, so days1970 is 0 and days is 25569.
    const long days1970 = static_cast<long>(era) * 146097 + doe - 719468;
    const long days = days1970 + 25569;  // 1899-12-30 is 25569 days before 1970-01-01
    const double frac = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before the base date the time fraction is subtracted, so it adds to the value's magnitude
    // just as the day count does.
    return days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
}

Value textToValue(const Column &col, std::string_view text, const TextConversion &opts, Format format)
{
    // Invalid UTF-8 is refused with "?" in the message in place of the text.
    if (!validUtf8(text)) refuse(col, "?", "valid UTF-8 text");
    if (col.type == ColumnType::Text || col.type == ColumnType::Memo) {
        if (col.type == ColumnType::Text) {
            const size_t units = utf8ToUtf16(text).size();
            // Jet 3 lengths count characters while Jet 4 lengths count bytes of two-byte units, so
            // the limit is in UTF-16 units; a length of 0 sets no limit.
            const int maxChars = format == Format::Jet3 ? col.length : col.length / 2;
            if (maxChars > 0 && static_cast<int>(units) > maxChars)
                throw Error(ErrorCode::TooLong, "text longer than " + std::to_string(maxChars) +
                                                    " characters for column " + col.name);
        }
        // Text and memo values are kept as given, untrimmed, and blank text stays an empty string
        // rather than null.
        return std::string(text);
    }
    const std::string_view s = trim(text);
    // For every other type, text that is blank after trimming becomes a null Value.
    if (s.empty()) return Value{};
    switch (col.type) {
    case ColumnType::Boolean: return toBoolean(col, s);
    case ColumnType::Byte: return toInteger(col, s, 0, 255);
    case ColumnType::Int: return toInteger(col, s, -32768, 32767);
    case ColumnType::Long: return toInteger(col, s, std::numeric_limits<std::int32_t>::min(),
                                            std::numeric_limits<std::int32_t>::max());
    // The lowest BigInt accepted is one above the int64 minimum.
    case ColumnType::BigInt: return toInteger(col, s, std::numeric_limits<std::int64_t>::min() + 1,
                                              std::numeric_limits<std::int64_t>::max());
    case ColumnType::Float: return toReal(col, s, true);
    case ColumnType::Double: return toReal(col, s, false);
    case ColumnType::Money: return Currency{toMoney(col, s)};
    case ColumnType::Numeric: return toNumeric(col, s);
    case ColumnType::DateTime: return toDate(col, s, opts.dayFirst);
    case ColumnType::Guid: return toGuid(col, s);
    // Binary and Ole both take hexadecimal text.
    case ColumnType::Binary:
    case ColumnType::Ole: return toBinary(col, s);
    default:
        throw Error(ErrorCode::Unsupported, "cannot write columns of this type (column " + col.name + ")");
    }
}

} // namespace jet::convert
