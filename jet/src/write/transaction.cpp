/*
 * Keeps the page images of one write in memory. page() copies a page from the Pager into dirty_ on
 * first use, edit() also records it in edited_, and allocate() appends zeroed pages past the local
 * pageCount_. allocate() and release() keep the free-page bitmap in row 0 of page 1 in step
 * through setGlobalFree. setGlobalFree widens that row with growGlobalMap when a new page falls
 * past its window. commit() hands only the edited images to the journal and then makes the Pager
 * drop its cached copies of those pages, whether the commit succeeds or fails.
 */
#include "write/transaction.h"

#include <algorithm>
#include <cstring>

#include "jet/error.h"
#include "journal/journal.h"
#include "util/bytes.h"
#include "util/span.h"
#include "write/data_page.h"

namespace jet::write {

// pageCount_ is taken once here; pages allocated by this transaction only raise the local count
// until commit.
Transaction::Transaction(page::Pager &pager, std::string databasePath)
    : pager_(pager), path_(std::move(databasePath)), layout_(layoutFor(pager.format())),
      codePage_(&value::sharedCodePage(page::textCodePage(pager.header()))),
      pageCount_(pager.pageCount())
{
}

const std::vector<std::uint8_t> &Transaction::page(std::uint32_t n)
{
    // Pages this transaction allocated or already read are answered from dirty_, so they pass even
    // when the Pager does not know them yet.
    auto it = dirty_.find(n);
    if (it != dirty_.end()) return it->second;
    // Page 0 is never a valid target of a pointer, so reaching it means the data is damaged.
    if (n == 0) util::corrupt("a pointer names the header page");
    if (n >= pageCount_) util::corrupt("page " + std::to_string(n) + " is outside the file");
    // Copy into the transaction so references stay valid.
    page::PageRef ref = pager_.page(n);
    // Pages that are only read are copied too; edited_, not dirty_, decides what commit writes.
    // Elements of a std::map keep their address across later inserts, so the returned reference
    // stays usable.
    return dirty_.emplace(n, *ref).first->second;
}

std::vector<std::uint8_t> &Transaction::edit(std::uint32_t n)
{
    // Loads the page through page() first, so the same bounds checks apply before it is marked
    // edited.
    page(n);
    auto &img = dirty_[n];
    edited_.insert(n);
    return img;
}

std::uint32_t Transaction::allocate()
{
    // The limit is 1 GiB for Jet 3 and 2 GiB otherwise, computed in 64 bits. With 4096-byte pages,
    // growing to 524288 pages (exactly 2 GiB) is allowed; one more page is refused.
    const std::uint64_t limit = layout_.jet3() ? (1ull << 30) : (2ull << 30);
    if (static_cast<std::uint64_t>(pageCount_ + 1) * layout_.pageSize > limit)
        throw Error(ErrorCode::Io, "the database has reached its maximum size");
    // The new page number is the old count, so pages are only ever appended.
    const std::uint32_t n = pageCount_++;
    dirty_[n].assign(layout_.pageSize, 0);
    edited_.insert(n);
    setGlobalFree(n, false);
    return n;
}

void Transaction::release(std::uint32_t n)
{
    auto &img = edit(n);
    // Only the first four bytes are cleared; the rest of the image stays as it was.
    for (int i = 0; i < 4; ++i) img[i] = 0;
    setGlobalFree(n, true);
}

void Transaction::setGlobalFree(std::uint32_t n, bool free)
{
    // Page 1, row 0: an inline map whose set bits mean "free".
    const auto &p1 = page(1);
    // Returns quietly when page 1 is not a data page or has no rows, so files without this map are
    // left untouched.
    if (p1[0] != 0x01 || util::u16(p1.data() + layout_.rowCountOffset) < 1) return;
    std::uint32_t start, end;
    rowBounds(layout_, p1, 0, start, end);
    // Only an inline map (first byte 0) with at least one bitmap byte is maintained; pages below
    // its start page are not tracked.
    if (end - start < 6 || p1[start] != 0x00) return;
    const std::uint32_t first = util::u32(p1.data() + start + 1);
    if (n < first) return;
    // The window covers (end - start - 5) * 8 pages from `first`; a 100-byte row covers 760 pages.
    if ((n - first) / 8 >= end - start - 5) {
        // Past the window: widen the row, as Access does when a file grows,
        // so that no program takes our pages for free ones.
        if (free || !growGlobalMap(first, start, end)) return;
        // Bounds are read again because widening moves row 0 to a lower offset.
        rowBounds(layout_, page(1), 0, start, end);
    }
    const std::uint32_t bit = n - first;
    auto &img = edit(1);
    std::uint8_t &b = img[start + 5 + bit / 8];
    if (free) b = static_cast<std::uint8_t>(b | (1u << (bit % 8)));
    else b = static_cast<std::uint8_t>(b & ~(1u << (bit % 8)));
}

// Widening succeeds only when row 0 ends at the page end, the free-space count covers the growth,
// and the lowest row can move down without reaching the slot table. For example, first 0 and 1000
// pages want (1000 + 512 + 7) / 8 = 189 bytes.
bool Transaction::growGlobalMap(std::uint32_t first, std::uint32_t start, std::uint32_t end)
{
    // Cover every page of the file and 512 more, in whole bytes.
    const std::uint32_t oldBytes = end - start - 5;
    const std::uint32_t wantBytes = (pageCount_ - first + 512 + 7) / 8;
    if (wantBytes <= oldBytes) return true;
    const std::uint32_t grow = wantBytes - oldBytes;
    auto &img = edit(1);
    const std::uint16_t count = util::u16(img.data() + layout_.rowCountOffset);
    const std::uint16_t freeBytes = util::u16(img.data() + 2);
    if (grow > freeBytes || end != layout_.pageSize) return false;
    std::uint32_t lowest = start;
    for (std::uint32_t i = 0; i < count; ++i)
        lowest = std::min<std::uint32_t>(lowest, util::u16(img.data() + layout_.slotOffset(i)) & kRowOffsetMask);
    if (lowest < layout_.slotOffset(count) + grow) return false;
    // Every row moves down by `grow`; row 0 (at the page end) gains the bytes.
    std::memmove(img.data() + lowest - grow, img.data() + lowest, layout_.pageSize - lowest);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t *slot = img.data() + layout_.slotOffset(i);
        // Each slot offset drops by the same amount, which keeps every row pointing at its moved
        // bytes.
        util::put16(slot, static_cast<std::uint16_t>(util::u16(slot) - grow));
    }
    // Bytes 2..3 hold the page's free space, which shrinks by the bytes row 0 gained.
    util::put16(img.data() + 2, static_cast<std::uint16_t>(freeBytes - grow));
    // New bits: pages that exist are in use, pages past the end are free.
    for (std::uint32_t k = 0; k < grow * 8; ++k) {
        const std::uint32_t page = first + oldBytes * 8 + k;
        std::uint8_t &b = img[layout_.pageSize - grow + k / 8];
        // A set bit means free. Pages already in the file are cleared as used; pages past the end
        // are set as free.
        if (page >= pageCount_) b = static_cast<std::uint8_t>(b | (1u << (k % 8)));
        else b = static_cast<std::uint8_t>(b & ~(1u << (k % 8)));
    }
    return true;
}

void Transaction::commit(bool durable, journal::JournalFiles &files, const std::string &counterPath,
                         const std::function<void()> &beforePages)
{
    journal::PageImages pages;
    // The images are moved out and both sets are emptied, so after commit the transaction holds no
    // pages and later reads go back to the Pager.
    for (std::uint32_t n : edited_) pages.emplace(n, std::move(dirty_[n]));
    dirty_.clear();
    edited_.clear();
    try {
        journal::commitPages(pager_.file(), journal::journalPathFor(path_), layout_.pageSize, pages, durable, files, counterPath, beforePages);
    } catch (...) {
        // On failure the Pager still drops those pages and rereads the file size, so its cache
        // follows whatever the file now holds before the error goes on.
        for (const auto &[n, img] : pages) pager_.invalidate(n);
        pager_.refreshSize();
        throw;
    }
    for (const auto &[n, img] : pages) pager_.invalidate(n);
    pager_.refreshSize();
}

} // namespace jet::write
