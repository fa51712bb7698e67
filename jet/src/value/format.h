// Exact text forms of stored numbers, dates and GUIDs.
//
// These are the forms of the canonical dump (plain notation, no exponent,
// no trailing fractional zeros) and the building blocks of displayText.
#pragma once

#include <cstdint>
#include <string>

#include "util/span.h"

namespace jet::value {

// int64 ten-thousandths as a plain decimal, trailing zeros trimmed: "3.5", "-0.0001".
std::string formatMoney(std::int64_t tenThousandths);
// 17-byte NUMERIC value: sign byte, then four 32-bit LE words, most
// significant first. Keeps `scale` fractional digits ("-12.340").
std::string decodeNumeric(util::ByteView b17, int scale);
// Removes trailing fractional zeros (and a bare point) from a plain decimal.
std::string trimFraction(std::string s);
// Shortest round-trip forms in plain notation; "NaN", "Infinity", "-Infinity".
std::string formatDouble(double v);
std::string formatFloat(float v);

// Broken-down date/time of a stored Jet date (days since 1899-12-30, the
// fraction a time of day counted forward even for negative values).
struct CivilTime {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, millis = 0;
};
// False when v is not finite or outside years 1..9999.
bool toCivil(double v, CivilTime &out);
// "YYYY-MM-DDTHH:MM:SS[.fff]" (fraction trimmed); out-of-range values give
// their number (formatDouble).
std::string formatIsoDate(double v);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" from the 16 stored bytes.
std::string formatGuid(util::ByteView b16);
std::string toHex(const std::uint8_t *p, std::size_t n);

} // namespace jet::value
