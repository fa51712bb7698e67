// Text a French user sees for a value in a text box.
#include "jet/value.h"

#include <cmath>
#include <cstdio>

#include "value/format.h"

namespace jet {

namespace {

// Swaps every '.' for the French decimal comma.
std::string withComma(std::string s)
{
    for (char &c : s)
        if (c == '.')
            c = ',';
    return s;
}

// Singles arrive widened to double: show them with the digits a single
// holds; doubles with 15 significant digits, as Access does.
std::string numberText(double d)
{
    // A value that survives a round trip through float came from a single and gets the shortest
    // single digits. A widened 0.1f shows as "0,1" instead of 0,100000001490116.
    if (std::isfinite(d) && static_cast<double>(static_cast<float>(d)) == d)
        return withComma(value::formatFloat(static_cast<float>(d)));
    // NaN and the infinities keep formatDouble's words and get no comma.
    if (!std::isfinite(d))
        return value::formatDouble(d);
    char buf[64];
    // %.15g can switch to an exponent, so 1e20 prints as "1e+20".
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return withComma(buf);
}

std::string moneyText(std::int64_t v)
{
    // Two decimals at least, four at most: 12,50  0,00  3,1416
    std::string s = value::formatMoney(v);
    std::size_t dot = s.find('.');
    if (dot == std::string::npos) {
        // formatMoney drops trailing zeros, so padding is needed: "0" becomes "0.00" and "12.5"
        // becomes "12.50".
        s += ".00";
    } else if (s.size() - dot - 1 < 2) {
        s += '0';
    }
    return withComma(s);
}

std::string dateText(double days)
{
    value::CivilTime t;
    // Out-of-range day counts are shown as plain numbers.
    if (!value::toCivil(days, t))
        return withComma(value::formatDouble(days));
    char buf[48];
    bool hasTime = t.hour || t.minute || t.second;
    // Day zero, 30/12/1899, with a time shows only the time; at midnight it shows the date.
    bool dateOnlyZero = t.year == 1899 && t.month == 12 && t.day == 30;
    if (dateOnlyZero && hasTime) {
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    } else if (hasTime) {
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", t.day, t.month, t.year,
                      t.hour, t.minute, t.second);
    } else {
        // Day, month, year, in the French order.
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.day, t.month, t.year);
    }
    return buf;
}

} // namespace

std::optional<std::string> displayText(const Value &v)
{
    struct Visitor {
        // Null gives nullopt, so it stays distinct from an empty string.
        std::optional<std::string> operator()(std::monostate) const { return std::nullopt; }
        std::optional<std::string> operator()(bool b) const { return b ? "Vrai" : "Faux"; }
        std::optional<std::string> operator()(std::int64_t i) const { return std::to_string(i); }
        std::optional<std::string> operator()(double d) const { return numberText(d); }
        std::optional<std::string> operator()(const Currency &c) const { return moneyText(c.tenThousandths); }
        std::optional<std::string> operator()(const DateTime &d) const { return dateText(d.days); }
        std::optional<std::string> operator()(const std::string &s) const { return s; }
        // Lowercase hex, two digits per byte.
        std::optional<std::string> operator()(const Bytes &b) const { return value::toHex(b.data(), b.size()); }
        std::optional<std::string> operator()(const Guid &g) const { return g.text; }
        std::optional<std::string> operator()(const Decimal &d) const { return withComma(d.text); }
    };
    return std::visit(Visitor{}, v);
}

} // namespace jet
