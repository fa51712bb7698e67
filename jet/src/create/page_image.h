#pragma once

// A database file being built in memory: an array of 4 KiB Jet 4 pages
// with helpers for the page kinds a new file holds (data pages, usage maps,
// index trees, table definitions spread over pages).

#include <array>
#include <deque>
#include <vector>

#include "create/bytes.h"

namespace jet::create {

constexpr std::uint32_t kPageSize = 4096;
using Page = std::array<std::uint8_t, kPageSize>;

// One index entry: the key, then the row it points to.
struct IndexEntry {
    Buffer key;
    std::uint32_t page = 0;
    std::uint8_t row = 0;
    bool allNull = false;     // every key column is null (unique checks skip it)
};

class PageImage {
public:
    std::uint32_t pageCount() const { return std::uint32_t(pages_.size()); }
    // Appends a zero page. Throws Error(TooLong) past the 2 GiB limit.
    std::uint32_t allocate();
    std::uint8_t *page(std::uint32_t n) { return pages_.at(n).data(); }
    const std::uint8_t *page(std::uint32_t n) const { return pages_.at(n).data(); }

    // A fresh data page (`owner` = TDEF page, 1 for page 1, 0 for usage-map
    // holders; LVAL pages use ownerLval()).
    std::uint32_t newDataPage(std::uint32_t owner);
    static std::uint32_t ownerLval() { return 0x4C41564C; }  // "LVAL"
    std::uint32_t freeSpace(std::uint32_t page) const;
    // True when a row of `length` bytes fits in the data page.
    bool fits(std::uint32_t page, std::size_t length) const;
    // Stores a row at the next slot; returns its row number.
    std::uint8_t addRow(std::uint32_t page, const Buffer &row);

    // Stores a usage-map row listing `pages` (sorted, unique) on a holder
    // page; returns the row pointer. Inline map when the pages fit in
    // 512 consecutive pages, otherwise a reference map with bitmap pages.
    std::uint32_t addUsageMap(const std::vector<std::uint32_t> &pages);

    // Writes a sorted index as leaf pages (and node pages above them when
    // one leaf is not enough) owned by table `tdef`; returns the root page.
    // Every page made is appended to `indexPages`.
    std::uint32_t writeIndexTree(std::uint32_t tdef, const std::vector<IndexEntry> &sorted,
                                 std::vector<std::uint32_t> &indexPages);

    // Stores a table definition starting at page `first`, adding
    // continuation pages when it is longer than one page.
    void writeTableDefinition(std::uint32_t first, const Buffer &definition);

    void writeTo(std::vector<std::uint8_t> &out) const;
    const std::deque<Page> &pages() const { return pages_; }

private:
    std::deque<Page> pages_;
    std::uint32_t holder_ = 0;  // current usage-map holder page, 0 = none
};

} // namespace jet::create
