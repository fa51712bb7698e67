// CSV (RFC 4180) of a record set: a header line of column names, then one
// line per row, CRLF line ends, UTF-8. A field is quoted when it holds a
// comma, a quote, CR or LF (quotes doubled). NULL is an empty field; other
// values use the canonical forms of the JSON dump (ISO dates, '.' decimals,
// hex bytes).
#pragma once

#include <ostream>

#include "jet/recordset.h"

namespace jet::dump {

void writeCsv(RecordSet &rows, std::ostream &out);
std::string csvField(const std::string &text);

} // namespace jet::dump
