// Usage maps: the sets of pages owned by a table, an index or a long-value
// column.
//
// A map is one row on a data page: type 0 (inline) holds a start page and a
// bitmap; type 1 (reference) holds pointers to bitmap pages (type 0x05),
// each covering a fixed range of page numbers from 0. Only pages that exist
// in the file are returned, so a hostile map cannot make a huge list.
#pragma once

#include <cstdint>
#include <vector>

#include "catalog/tdef.h"
#include "page/pager.h"

namespace jet::row {

// Ascending page numbers in the map. Throws Corrupt on a malformed map.
std::vector<std::uint32_t> readUsageMap(page::Pager &pager, catalog::RowPointer where);

} // namespace jet::row
