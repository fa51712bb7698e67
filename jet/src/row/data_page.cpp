/*
 * Interprets a data page. The constructor checks the type byte and that the row offset table fits;
 * row() turns offset words into row bounds. rowAt fetches a page from the Pager and returns one of
 * its rows, handing the page reference to the caller.
 */
#include "row/data_page.h"

namespace jet::row {

DataPage::DataPage(page::PageRef ref, Format f) : ref_(std::move(ref))
{
    bytes_ = util::ByteView(ref_->data(), ref_->size());
    if (bytes_.u8(0) != page::kDataPage)
        util::corrupt("expected a data page");
    std::size_t rc = page::dataPageLayout(f).rowCountOffset;
    rowCount_ = bytes_.u16(rc);
    tableStart_ = rc + 2;
    // The table holds rowCount 2-byte words right after the count.
    bytes_.need(tableStart_, 2u * rowCount_, "row table larger than its page");
}

std::uint32_t DataPage::owner() const { return bytes_.u32(4); }

std::uint16_t DataPage::offsetWord(std::uint16_t i) const
{
    if (i >= rowCount_)
        util::corrupt("row number beyond the page's row table");
    return bytes_.u16(tableStart_ + 2u * i);
}

util::ByteView DataPage::row(std::uint16_t i) const
{
    // The low 13 bits are the offset; 0x8000 and 0x4000 are flags: a word of 0xC123 starts at
    // 0x0123.
    std::size_t start = offsetWord(i) & 0x1FFF;
    std::size_t end = i == 0 ? bytes_.size() : (offsetWord(i - 1) & 0x1FFF);
    // A row may not start inside the page header or the offset table.
    if (end > bytes_.size() || start > end || start < tableStart_ + 2u * rowCount_)
        util::corrupt("row bounds outside their page");
    return bytes_.sub(start, end - start);
}

util::ByteView rowAt(page::Pager &pager, catalog::RowPointer p, page::PageRef &keep)
{
    DataPage dp(pager.page(p.page), pager.format());
    // dp is destroyed on return while the view still points into the page, so `keep` holds the
    // page.
    keep = dp.ref();
    return dp.row(p.row);
}

} // namespace jet::row
