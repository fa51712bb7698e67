/*
 * Lists a table's live rows page by page, taking the page list once, in the constructor, from the
 * table's owned-pages usage map. next() keeps a cursor made of the map index, the current data
 * page and the next slot, and hands each live slot to follow() to reach the row body. follow()
 * stores in `keep` a reference to the page the returned bytes lie on, so the view stays usable
 * while that reference is held. rowAtBookmark makes the same owner and deletion checks for a
 * single page and slot.
 */
#include "row/table_scan.h"

#include "row/usage_map.h"

namespace jet::row {

namespace {

// Caps the overflow pointer chain, so a cycle in a damaged file ends in Corrupt instead of looping
// forever.
constexpr int kMaxHops = 16;

// Follows overflow pointers from slot `slot` of `dp`.
util::ByteView follow(page::Pager &pager, const DataPage &dp, std::uint16_t slot,
                      page::PageRef &keep)
{
    // A slot that is not an overflow pointer is the row body itself, held by its home page.
    if (!dp.overflow(slot)) {
        keep = dp.ref();
        return dp.row(slot);
    }
    util::ByteView ptr = dp.row(slot);
    for (int hop = 0; hop < kMaxHops; ++hop) {
        // A pointer row is one slot byte followed by a 24-bit page number; for example, bytes 02
        // 0A 01 00 mean slot 2 of page 0x00010A.
        std::uint16_t r = ptr.u8(0);
        std::uint32_t p = ptr.u24(1);
        DataPage target(pager.page(p), pager.format());
        if (!target.overflow(r)) {
            keep = target.ref();
            return target.row(r);
        }
        // The next pointer lies on the target page, so keep takes that page before `target` goes
        // out of scope.
        ptr = target.row(r);
        keep = target.ref();
    }
    // Sixteen hops passed without reaching a body.
    util::corrupt("overflow rows form a loop");
}

} // namespace

TableScan::TableScan(page::Pager &pager, const catalog::TableDef &def)
    : pager_(pager), def_(def), pages_(readUsageMap(pager, def.ownedPages))
{
}

bool TableScan::next()
{
    for (;;) {
        // No page is open, so the loop advances through the map to the next data page that this
        // table owns.
        if (!page_) {
            while (pageIndex_ < pages_.size()) {
                std::uint32_t p = pages_[pageIndex_++];
                auto ref = pager_.page(p);
                // Pages a map lists but that are not this table's data pages
                // are left out.
                if ((*ref)[0] != page::kDataPage)
                    continue;
                DataPage dp(ref, pager_.format());
                if (dp.owner() != def_.tdefPage)
                    continue;
                page_.emplace(std::move(dp));
                slot_ = 0;
                // The page is recorded once per page and the slot once per row.
                bookmark_.page = p;
                break;
            }
            if (!page_)
                return false;
        }
        while (slot_ < page_->rowCount()) {
            // slot_ moves on before returning, so the next call resumes at the following slot.
            std::uint16_t s = static_cast<std::uint16_t>(slot_++);
            if (page_->deleted(s))
                continue;
            row_ = follow(pager_, *page_, s, keep_);
            // The bookmark names the home slot, even when the body was found on another page.
            bookmark_.slot = s;
            return true;
        }
        // The page is used up; clearing it makes the outer loop fetch the next page from the map.
        page_.reset();
    }
}

std::optional<util::ByteView> rowAtBookmark(page::Pager &pager, const catalog::TableDef &def,
                                            Bookmark b, page::PageRef &keep)
{
    // Page 0 and page numbers past the file are refused before anything is read.
    if (b.page == 0 || b.page >= pager.pageCount())
        return std::nullopt;
    auto ref = pager.page(b.page);
    if ((*ref)[0] != page::kDataPage)
        return std::nullopt;
    DataPage dp(ref, pager.format());
    // The scan's ownership rule is applied here too, so a bookmark naming another table's page, a
    // slot past the row count or a deleted slot gives nullopt rather than an error.
    if (dp.owner() != def.tdefPage || b.slot >= dp.rowCount() || dp.deleted(b.slot))
        return std::nullopt;
    return follow(pager, dp, b.slot, keep);
}

} // namespace jet::row
