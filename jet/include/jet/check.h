// Integrity check of an open database file.
#pragma once

#include <string>
#include <vector>

#include "jet/database.h"

namespace jet {

// Checks one committed state of `db` (it holds a read, as beginRead does,
// while it runs) and returns the problems found, one line of English text
// each, in the order the file was walked; the list is empty when the file
// is sound. It verifies that the page maps agree with the pages they list,
// that every index is a well-formed tree whose entries point to live rows
// with the right key and that every live row is in every index, that row
// counts match, that long values can be read in full, and that no body of
// a moved or deleted row is left where other readers would take it for a
// row. Nothing is written.
//
// A damaged catalog is reported as a problem, not thrown. Throws Busy (a
// writer kept the file past the lock timeout), Io, and Unsupported when
// `db` is not a database opened by this engine (a wrapper of one).
std::vector<std::string> checkDatabase(Database &db);

} // namespace jet
