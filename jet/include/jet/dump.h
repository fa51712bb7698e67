// Text renderings of a database for tools and comparisons: the canonical
// JSON dump of a whole file and the CSV export of a record set.
//
// Both read through the Database like any other read: to see one committed
// state from the first line to the last while other programs write, hold
// Database::beginRead() around the call. Both throw the errors of reading
// the file (Corrupt, Io, Busy, ...); what was already written to `out` is
// then incomplete and must be thrown away. Neither checks the stream: the
// caller looks at `out` afterwards.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "jet/database.h"
#include "jet/recordset.h"

namespace jet {

// Writes the canonical JSON dump of `db`: every user table sorted by name
// (by UTF-8 bytes) with its columns, its indexes, its stored row count and
// every row in table order. The layout is fixed byte for byte (two-space
// indent, one column / index / row per line), so that two dumps of the
// same content compare equal as files. `fileName` is written as the "file"
// member; callers pass a base name, not a path.
void dumpJson(Database &db, const std::string &fileName, std::ostream &out);

// Writes `rows` as CSV (RFC 4180), from its first row to its end: a header
// line of column names, then one line per row, CRLF line ends, UTF-8. A
// field is quoted when it holds a comma, a quote, CR or LF (quotes
// doubled). NULL is an empty field; other values take the forms of the JSON
// dump (ISO dates, '.' decimals, hex bytes). Moves the record set.
void exportCsv(RecordSet &rows, std::ostream &out);

// The engine name that a header version byte (Database::engineByte) stands
// for, as the dump writes it: "JET3", "JET4", "ACE12" ... "ACE17", or
// "UNKNOWN" for any other byte.
const char *engineName(std::uint8_t versionByte);

} // namespace jet
