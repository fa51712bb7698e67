/*
 * Converts stored values into canonical text: money in fixed point, 17-byte numerics, shortest
 * round-trip floats without an exponent, day counts into civil time and ISO text, GUIDs and hex.
 * toCivil provides the fields for formatIsoDate, and plainShortest serves both float formatters.
 */
#include "value/format.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace jet::value {

std::string trimFraction(std::string s)
{
    // Only text with a point is trimmed; without this check "100" would lose its zeros.
    if (s.find('.') == std::string::npos)
        return s;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    if (s == "-0")
        s = "0";
    return s;
}

std::string formatMoney(std::int64_t v)
{
    bool neg = v < 0;
    // Negating as unsigned keeps the most negative int64 from overflowing.
    std::uint64_t a = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    char frac[8];
    // The fraction is four digits, zero-padded, before trimming: -125000 becomes "-12.5000", then
    // "-12.5".
    std::snprintf(frac, sizeof frac, "%04u", static_cast<unsigned>(a % 10000));
    return trimFraction((neg ? "-" : "") + std::to_string(a / 10000) + "." + frac);
}

std::string decodeNumeric(util::ByteView b, int scale)
{
    // Byte 0 carries the sign in its 0x80 bit; four 32-bit words follow, most significant word
    // first, each stored little-endian.
    b.need(0, 17, "numeric value too short");
    unsigned __int128 v = 0;
    for (int w = 0; w < 4; ++w)
        v = (v << 32) | b.u32(1 + 4 * w);
    std::string digits;
    // The do-while makes zero yield "0" rather than an empty string.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    if (scale < 0)
        scale = 0;
    if (scale > 0) {
        // Pads so that a digit precedes the point: 5 with scale 3 becomes "0005", then "0.005".
        if (digits.size() <= static_cast<std::size_t>(scale))
            digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
        digits.insert(digits.size() - scale, ".");
    }
    // A zero value is printed without a minus sign, even when the sign bit is set.
    bool zero = digits.find_first_not_of("0.") == std::string::npos;
    return ((b.u8(0) & 0x80) && !zero ? "-" : "") + digits;
}

namespace {

template <typename T> std::string plainShortest(T v)
{
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v < 0 ? "-Infinity" : "Infinity";
    if (v == 0)
        return "0";
    // The shortest digits come from the scientific form: the fixed form
    // prints every integer digit of the exact value (-8540981760 for the
    // single nearest -8540982000), which is not the shortest round trip.
    char buf[64];
    // to_chars with a format but no precision produces the shortest digits that read back to the
    // same value.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, r.ptr);
    std::size_t e = sci.find('e');
    int exp10 = std::stoi(sci.substr(e + 1));
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (sci[i] >= '0' && sci[i] <= '9')
            digits += sci[i];
    // digits = d1 d2 ... dn, value = 0.d1...dn * 10^(exp10 + 1)
    int point = exp10 + 1;
    std::string out = v < 0 ? "-" : "";
    // For example, 1.25e-3 has digits "125" and point -2, giving "0.00125"; 1.5e3 has point 4,
    // giving "1500"; 12.5 gives "12.5".
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        out += digits;
        out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    }
    return out;
}

} // namespace

std::string formatDouble(double v) { return plainShortest(v); }
std::string formatFloat(float v) { return plainShortest(v); }

bool toCivil(double v, CivilTime &out)
{
    if (!std::isfinite(v) || v < -657434.0 || v >= 2958466.0)
        return false;
    // The day is truncated toward zero and the time comes from the absolute fraction. So -1.25
    // gives 29/12/1899 at 06:00, counting the time forward on that earlier day.
    double day = std::trunc(v);
    // Exact: a double times 1000 fits the 64-bit mantissa of long double.
    long double s = static_cast<long double>(std::fmod(std::fabs(v), 1.0)) * 86400.0L;
    long double whole = std::floor(s);
    long double ms = std::nearbyint((s - whole) * 1000.0L);  // half-even
    std::int64_t totalMs = static_cast<std::int64_t>(whole) * 1000 + static_cast<std::int64_t>(ms);
    using namespace std::chrono;
    sys_days base = sys_days(year{1899} / December / 30) + days(static_cast<int>(day));
    // Rounding the milliseconds can reach a whole day; that day carries into the date and the
    // remainder stays as time.
    base += days(totalMs / 86400000);
    totalMs %= 86400000;
    year_month_day ymd(base);
    out.year = static_cast<int>(ymd.year());
    out.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    out.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    out.hour = static_cast<int>(totalMs / 3600000);
    out.minute = static_cast<int>(totalMs / 60000 % 60);
    out.second = static_cast<int>(totalMs / 1000 % 60);
    out.millis = static_cast<int>(totalMs % 1000);
    // The year is checked after the carry, since the carry can push the date over the limit.
    return out.year >= 1 && out.year <= 9999;
}

std::string formatIsoDate(double v)
{
    CivilTime t;
    if (!toCivil(v, t))
        return formatDouble(v);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    std::string s = buf;
    if (t.millis) {
        std::snprintf(buf, sizeof buf, ".%03d", t.millis);
        std::string f = buf;
        // Trailing zeros of the milliseconds are cut, so 120 ms appends ".12".
        while (f.back() == '0')
            f.pop_back();
        s += f;
    }
    return s;
}

std::string formatGuid(util::ByteView b)
{
    b.need(0, 16, "GUID too short");
    const std::uint8_t *p = b.data();
    char buf[40];
    // The first three groups are stored little-endian and printed byte-reversed; the last eight
    // bytes print in stored order.
    std::snprintf(buf, sizeof buf,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", p[3],
                  p[2], p[1], p[0], p[5], p[4], p[7], p[6], p[8], p[9], p[10], p[11], p[12], p[13],
                  p[14], p[15]);
    return buf;
}

std::string toHex(const std::uint8_t *p, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    // High nibble first; n = 0 gives an empty string.
    std::string s(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        s[2 * i] = digits[p[i] >> 4];
        s[2 * i + 1] = digits[p[i] & 15];
    }
    return s;
}

} // namespace jet::value
