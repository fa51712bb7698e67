// Typed text to column values.
//
// Record sources hand the engine what the user typed; this turns it into a
// value of the column's type or refuses it with a clear error:
//   numbers    "12", "-3", "1 234,5", "12.5", "1e3" (',' or '.' as the
//              decimal separator; blanks as thousands separators)
//   currency   as numbers, at most 4 decimals, an optional "€"
//   dates      day first ("31/12/2001", "1/2/02", "31.12.2001 14:30") or
//              month first when asked, and ISO ("2001-12-31", "2001-12-31T14:30:05");
//              a time alone is a time on 1899-12-30; two-digit years
//              below 30 are 20yy, others 19yy
//   booleans   Vrai/Faux, Oui/Non, True/False, Yes/No, 1/0/-1
//   GUID       with or without braces; binary as hexadecimal digits
// Text and memo are kept as typed (only the length is checked). For other
// types, surrounding blanks are ignored and blank text means NULL.
#pragma once

#include <string_view>

#include "jet/database.h"
#include "jet/schema.h"
#include "jet/value.h"

namespace jet::convert {

// Throws Error(Conversion) for text that does not convert, Error(TooLong)
// for text longer than a text column. Whether each character fits a Jet 3
// file's code page is checked where the text is encoded, by the writer.
Value textToValue(const Column &col, std::string_view text, const TextConversion &opts, Format format);

// Days since 1899-12-30 for a calendar date and time of day (the stored form:
// for days before the base, the time still counts forward from midnight).
double dateToDays(int year, int month, int day, int hour = 0, int minute = 0, double second = 0);

} // namespace jet::convert
