/*
 * Reads and edits usage maps, each stored as one row on a data page. locate() finds and checks the
 * row, and its first byte selects the layout. An inline map holds a start page at +1 and a bitmap
 * from +5. A reference map holds 4-byte bitmap-page numbers from +1, where slot i covers (pageSize
 * - 4) * 8 pages starting at i times that count. Reads turn set bits into page numbers: ascending
 * in readUsageMap, from the top down in lastUsagePages. usageMapAdd and usageMapRemove set or
 * clear one bit. usageMapAdd moves an inline window, or turns the map into a reference map, when a
 * page falls outside it. Every change goes through the Transaction's page copies.
 */
#include "write/usage_map.h"

#include <algorithm>

#include "util/bytes.h"
#include "util/span.h"
#include "write/data_page.h"

namespace jet::write {

namespace {

struct MapRow {
    std::uint32_t start = 0, end = 0;  // bytes of the row on its page
};

MapRow locate(Transaction &tx, RowId map)
{
    const auto &p = tx.page(map.page);
    // The row must sit on a data page and be at least 5 bytes long: the type byte plus a start
    // page or a first pointer.
    if (p[0] != 0x01) util::corrupt("usage map is not on a data page");
    MapRow r;
    rowBounds(tx.layout(), p, map.row, r.start, r.end);
    if (r.end - r.start < 5) util::corrupt("usage map row too short");
    return r;
}

// The first 4 bytes of a bitmap page are its header. With 4096-byte pages, each bitmap page covers
// 4092 * 8 = 32736 pages.
std::uint32_t bitsPerBitmapPage(const Layout &l) { return (l.pageSize - 4) * 8; }

// Bit b of byte i stands for page first + 8i + b, so the output is ascending within one call.
void collectBits(const std::uint8_t *bits, std::size_t bytes, std::uint32_t first, std::vector<std::uint32_t> &out)
{
    for (std::size_t i = 0; i < bytes; ++i) {
        if (!bits[i]) continue;
        for (int b = 0; b < 8; ++b)
            if (bits[i] & (1u << b)) out.push_back(first + static_cast<std::uint32_t>(i * 8 + b));
    }
}

// Adds the set bits to `out` from the highest down until it holds `count`.
void collectBitsFromEnd(const std::uint8_t *bits, std::size_t bytes, std::uint32_t first,
                        std::vector<std::uint32_t> &out, std::size_t count)
{
    // The countdown `i-- > 0` walks unsigned indexes from the last byte down to 0. It stops as
    // soon as `out` holds `count` pages, even partway through a byte.
    for (std::size_t i = bytes; i-- > 0 && out.size() < count;) {
        if (!bits[i]) continue;
        for (int b = 7; b >= 0 && out.size() < count; --b)
            if (bits[i] & (1u << b)) out.push_back(first + static_cast<std::uint32_t>(i * 8 + b));
    }
}

const std::vector<std::uint8_t> &bitmapPage(Transaction &tx, std::uint32_t n)
{
    const auto &bp = tx.page(n);
    // A first byte other than 0x05 throws Corrupt, so a bad pointer is never read as a bitmap.
    if (bp[0] != 0x05) util::corrupt("usage map points to a page that is not a bitmap");
    return bp;
}

void referenceSet(Transaction &tx, RowId map, MapRow r, std::uint32_t page, bool on)
{
    const Layout &l = tx.layout();
    const std::uint32_t per = bitsPerBitmapPage(l);
    // Example with 32736 pages per bitmap: page 70000 falls in slot 2 as bit 70000 - 65472 = 4528,
    // which is byte 4 + 566, bit 0.
    const std::uint32_t i = page / per;
    const std::uint32_t slots = (r.end - r.start - 1) / 4;
    // The slot count comes from the row length; a page needing a slot the row lacks throws
    // Corrupt.
    if (i >= slots) util::corrupt("page beyond what the usage map can describe");
    std::uint32_t bitmap = util::u32(tx.page(map.page).data() + r.start + 1 + 4 * i);
    // An empty slot means no page in that range is set. Clearing there changes nothing. Setting
    // allocates a zeroed page, writes its two header bytes and stores its number in the slot.
    if (bitmap == 0) {
        if (!on) return;
        bitmap = tx.allocate();
        auto &bp = tx.edit(bitmap);
        bp[0] = 0x05;
        bp[1] = 0x01;
        util::put32(tx.edit(map.page).data() + r.start + 1 + 4 * i, bitmap);
    }
    auto &bp = tx.edit(bitmap);
    if (bp[0] != 0x05) util::corrupt("usage map points to a page that is not a bitmap");
    const std::uint32_t bit = page - i * per;
    std::uint8_t &b = bp[4 + bit / 8];
    if (on) b = static_cast<std::uint8_t>(b | (1u << (bit % 8)));
    else b = static_cast<std::uint8_t>(b & ~(1u << (bit % 8)));
}

} // namespace

// Output is ascending: inline bits are read in order, and reference slots cover increasing ranges.
// usageMapHas relies on this order for its binary search.
std::vector<std::uint32_t> readUsageMap(Transaction &tx, RowId map)
{
    const MapRow r = locate(tx, map);
    const auto &p = tx.page(map.page);
    std::vector<std::uint32_t> out;
    if (p[r.start] == 0x00) {
        collectBits(p.data() + r.start + 5, r.end - r.start - 5, util::u32(p.data() + r.start + 1), out);
    } else if (p[r.start] == 0x01) {
        const Layout &l = tx.layout();
        const std::uint32_t per = bitsPerBitmapPage(l);
        const std::uint32_t slots = (r.end - r.start - 1) / 4;
        std::vector<std::uint32_t> bitmaps;
        for (std::uint32_t i = 0; i < slots; ++i) bitmaps.push_back(util::u32(p.data() + r.start + 1 + 4 * i));
        for (std::uint32_t i = 0; i < slots; ++i) {
            // Empty slots are skipped; every other slot must name a valid bitmap page.
            if (!bitmaps[i]) continue;
            collectBits(bitmapPage(tx, bitmaps[i]).data() + 4, l.pageSize - 4, i * per, out);
        }
    } else {
        util::corrupt("unknown usage map type");
    }
    return out;
}

std::vector<std::uint32_t> lastUsagePages(Transaction &tx, RowId map, std::size_t count)
{
    const MapRow r = locate(tx, map);
    const auto &p = tx.page(map.page);
    std::vector<std::uint32_t> out;
    if (p[r.start] == 0x00) {
        collectBitsFromEnd(p.data() + r.start + 5, r.end - r.start - 5, util::u32(p.data() + r.start + 1), out, count);
    } else if (p[r.start] == 0x01) {
        const std::uint32_t per = bitsPerBitmapPage(tx.layout());
        // Slots are walked from the highest down, so the pages come out highest first and reading
        // stops once `count` are found.
        for (std::uint32_t i = (r.end - r.start - 1) / 4; i-- > 0 && out.size() < count;) {
            const std::uint32_t bitmap = util::u32(tx.page(map.page).data() + r.start + 1 + 4 * i);
            if (!bitmap) continue;
            collectBitsFromEnd(bitmapPage(tx, bitmap).data() + 4, tx.pageSize() - 4, i * per, out, count);
        }
    } else {
        util::corrupt("unknown usage map type");
    }
    return out;
}

bool usageMapHas(Transaction &tx, RowId map, std::uint32_t page)
{
    // Reads the whole map on every call, so the cost grows with the size of the map.
    const auto pages = readUsageMap(tx, map);
    return std::binary_search(pages.begin(), pages.end(), page);
}

void usageMapAdd(Transaction &tx, RowId map, std::uint32_t page)
{
    MapRow r = locate(tx, map);
    const auto &p = tx.page(map.page);
    if (p[r.start] == 0x01) {
        referenceSet(tx, map, r, page, true);
        return;
    }
    const std::uint32_t first = util::u32(p.data() + r.start + 1);
    const std::uint32_t bits = (r.end - r.start - 5) * 8;
    // Fast path: the page is inside the inline window, so only its bit is set.
    if (page >= first && page - first < bits) {
        auto &e = tx.edit(map.page);
        e[r.start + 5 + (page - first) / 8] |= static_cast<std::uint8_t>(1u << ((page - first) % 8));
        return;
    }
    // Outside the window: move it, or turn the map into a reference map.
    std::vector<std::uint32_t> pages = readUsageMap(tx, map);
    pages.push_back(page);
    std::sort(pages.begin(), pages.end());
    // The new start is rounded down to a multiple of 8, so the lowest page falls in bit 0..7 of
    // byte 0.
    const std::uint32_t lo = pages.front() & ~7u;
    auto &e = tx.edit(map.page);
    std::fill(e.begin() + r.start + 1, e.begin() + r.end, 0);
    // Example with an 800-bit window over pages {1000, 1005}: adding 1700 gives start 1000 and
    // span 700, so the set still fits. Adding 2000 gives span 1000, which does not fit, and the
    // map is converted.
    if (pages.back() - lo < bits) {
        util::put32(e.data() + r.start + 1, lo);
        for (std::uint32_t pg : pages)
            e[r.start + 5 + (pg - lo) / 8] |= static_cast<std::uint8_t>(1u << ((pg - lo) % 8));
        return;
    }
    // The row bytes were zeroed above, so after the type byte changes every slot starts empty and
    // referenceSet fills them.
    e[r.start] = 0x01;
    for (std::uint32_t pg : pages) referenceSet(tx, map, r, pg, true);
}

void usageMapRemove(Transaction &tx, RowId map, std::uint32_t page)
{
    MapRow r = locate(tx, map);
    const auto &p = tx.page(map.page);
    if (p[r.start] == 0x01) {
        referenceSet(tx, map, r, page, false);
        return;
    }
    const std::uint32_t first = util::u32(p.data() + r.start + 1);
    const std::uint32_t bits = (r.end - r.start - 5) * 8;
    // Pages outside an inline window are not in the map, so nothing is done for them.
    if (page >= first && page - first < bits) {
        const std::uint8_t mask = static_cast<std::uint8_t>(1u << ((page - first) % 8));
        // An already-clear bit returns before edit(), so the map page is not added to the pages
        // commit writes.
        if (!(p[r.start + 5 + (page - first) / 8] & mask)) return;
        auto &e = tx.edit(map.page);
        e[r.start + 5 + (page - first) / 8] &= static_cast<std::uint8_t>(~mask);
    }
}

} // namespace jet::write
