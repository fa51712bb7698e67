// Integrity check of a database file.
//
// Verifies that the page maps agree with the pages they list, that every
// index is a well-formed tree whose entries point to live rows with the
// right key and that every live row is in every index, that row counts
// match, that long values can be read in full, and that no body of a moved
// or deleted row is left where other readers would take it for a row.
#pragma once

#include <string>
#include <vector>

#include "page/pager.h"

namespace jet::check {

// The problems found, one line each; empty when the file is sound.
std::vector<std::string> checkDatabase(page::Pager &pager, const std::string &path);

} // namespace jet::check
