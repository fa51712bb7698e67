// Walking the live rows of a table in table-scan order.
//
// Pages come from the table's owned-pages usage map in ascending order
// (never from page owner tags, which stale pages also carry). On each page
// slots are taken in order; deleted slots and moved row bodies are skipped,
// and an overflow pointer is followed to the row's body, which is returned
// under the pointer's (home) bookmark.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "catalog/tdef.h"
#include "jet/recordset.h"
#include "page/pager.h"
#include "row/data_page.h"

namespace jet::row {

class TableScan {
public:
    TableScan(page::Pager &pager, const catalog::TableDef &def);

    // Moves to the next live row; false at the end.
    bool next();
    Bookmark bookmark() const { return bookmark_; }
    util::ByteView row() const { return row_; }

private:
    page::Pager &pager_;
    const catalog::TableDef &def_;
    std::vector<std::uint32_t> pages_;
    std::size_t pageIndex_ = 0;
    std::optional<DataPage> page_;
    std::uint32_t slot_ = 0;
    Bookmark bookmark_;
    util::ByteView row_;
    page::PageRef keep_;
};

// The bytes of the live row at a bookmark (following overflow pointers),
// or nullopt when that slot holds no live row of this table. `keep` holds
// the page alive.
std::optional<util::ByteView> rowAtBookmark(page::Pager &pager, const catalog::TableDef &def,
                                            Bookmark b, page::PageRef &keep);

} // namespace jet::row
