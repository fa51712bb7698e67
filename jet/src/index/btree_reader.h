// Reading index B-trees: node pages (0x03) route by the last key of each
// child (the last child is the page's "tail"), leaf pages (0x04) hold
// (key, data page, data row) entries chained left to right. Entries are
// packed back to back; a bitmap marks where each ends, and a page may
// share a prefix of its first entry with all other entries.
#pragma once

#include <cstdint>
#include <vector>

#include "jet/recordset.h"
#include "page/pager.h"

namespace jet::index {

struct IndexEntry {
    std::vector<std::uint8_t> key;
    std::uint32_t dataPage = 0;
    std::uint8_t dataRow = 0;
    std::uint32_t child = 0;   // node pages only
};

struct IndexPage {
    bool leaf = true;
    std::uint32_t prev = 0, next = 0, tail = 0;
    std::vector<IndexEntry> entries;
};

// Parses an index page. Throws Corrupt on a malformed page.
IndexPage readIndexPage(page::Pager &pager, std::uint32_t page);

// Every row whose key starts with `prefix`, in index order, searching from
// the root page. Bounded: a tree that loops or is deeper than 32 levels is
// Corrupt.
std::vector<Bookmark> findByKeyPrefix(page::Pager &pager, std::uint32_t root,
                                      const std::vector<std::uint8_t> &prefix);

} // namespace jet::index
