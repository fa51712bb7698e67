// Usage maps: the sets of pages that belong to a table, an index or a
// long-value column (and pages with free space), each stored as one row.
//
// An inline map (first byte 0) holds a start page and a bitmap; a reference
// map (first byte 1) holds pointers to bitmap pages that each cover a fixed
// range of pages from page 0. Adding a page outside an inline map's window
// moves the window when the set still fits, else turns the map into a
// reference map.
#pragma once

#include <cstdint>
#include <vector>

#include "write/layout.h"
#include "write/transaction.h"

namespace jet::write {

// Every page in the map, ascending. Throws Corrupt for a bad map.
std::vector<std::uint32_t> readUsageMap(Transaction &tx, RowId map);
// The highest `count` pages of the map (fewer if it holds fewer), highest
// first. Reads the map from its end, so the cost does not grow with the
// number of pages before them. Throws Corrupt for a bad map.
std::vector<std::uint32_t> lastUsagePages(Transaction &tx, RowId map, std::size_t count);
bool usageMapHas(Transaction &tx, RowId map, std::uint32_t page);
void usageMapAdd(Transaction &tx, RowId map, std::uint32_t page);
void usageMapRemove(Transaction &tx, RowId map, std::uint32_t page);

} // namespace jet::write
