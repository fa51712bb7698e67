/*
 * Helpers for the data page layout: the row count at l.rowCountOffset, the free-space counter at
 * byte 2, the owner at byte 4 and a slot table starting at l.slotOffset. Each slot word holds the
 * row's start offset under kRowOffsetMask and flags in its top three bits, 0xE000. addRow places
 * each new row directly below the previous one and then updates the count and free space.
 * rowBounds recovers a row's range from its own slot and its neighbour's.
 */
#include "write/data_page.h"

#include <cstring>

#include "util/bytes.h"
#include "util/span.h"

namespace jet::write {

std::uint16_t rowCount(const Layout &l, const Page &p) { return util::u16(p.data() + l.rowCountOffset); }
std::uint16_t freeSpace(const Page &p) { return util::u16(p.data() + 2); }

std::uint16_t slotFlags(const Layout &l, const Page &p, std::uint32_t slot)
{
    return util::u16(p.data() + l.slotOffset(slot)) & 0xE000;
}

void setSlotFlags(const Layout &l, Page &p, std::uint32_t slot, std::uint16_t flags)
{
    std::uint8_t *s = p.data() + l.slotOffset(slot);
    // The offset bits are kept and the flag bits are replaced.
    util::put16(s, static_cast<std::uint16_t>((util::u16(s) & kRowOffsetMask) | flags));
}

void rowBounds(const Layout &l, const Page &p, std::uint32_t slot, std::uint32_t &start, std::uint32_t &end)
{
    const std::uint32_t count = rowCount(l, p);
    // This checks that the whole slot table lies within the page before any slot is read.
    if (slot >= count || l.slotOffset(count) > p.size()) util::corrupt("row slot out of range");
    start = util::u16(p.data() + l.slotOffset(slot)) & kRowOffsetMask;
    // Slot 0 ends at the page end. Example: on a 4096-byte page with slot 0 starting at 4000, the
    // row is [4000, 4096).
    end = slot == 0 ? l.pageSize : (util::u16(p.data() + l.slotOffset(slot - 1)) & kRowOffsetMask);
    // A row may not start inside the slot table.
    if (start > end || end > l.pageSize || start < l.slotOffset(count)) util::corrupt("row bounds out of page");
}

void initDataPage(const Layout &l, Page &p, std::uint32_t owner)
{
    std::fill(p.begin(), p.end(), 0);
    p[0] = 0x01;
    p[1] = 0x01;
    util::put16(p.data() + 2, static_cast<std::uint16_t>(l.emptyFree));
    util::put32(p.data() + 4, owner);
}

void initLvalPage(const Layout &l, Page &p)
{
    initDataPage(l, p, 0);
    // "LVAL" overwrites the owner field that initDataPage set to 0.
    std::memcpy(p.data() + 4, "LVAL", 4);
}

bool rowFits(const Layout &l, const Page &p, std::size_t length)
{
    // The extra 2 bytes are the new slot word.
    return rowCount(l, p) < 255 && length + 2 <= freeSpace(p);
}

std::uint32_t addRow(const Layout &l, Page &p, const std::uint8_t *data, std::size_t length, std::uint16_t flags)
{
    const std::uint32_t slot = rowCount(l, p);
    const std::uint32_t end = slot == 0 ? l.pageSize : (util::u16(p.data() + l.slotOffset(slot - 1)) & kRowOffsetMask);
    // Example: if the previous slot starts at 3900, a 100-byte row gets [3800, 3900).
    const std::uint32_t start = end - static_cast<std::uint32_t>(length);
    std::memcpy(p.data() + start, data, length);
    util::put16(p.data() + l.slotOffset(slot), static_cast<std::uint16_t>(start | flags));
    util::put16(p.data() + l.rowCountOffset, static_cast<std::uint16_t>(slot + 1));
    // Free space shrinks by the row's length plus its 2-byte slot.
    util::put16(p.data() + 2, static_cast<std::uint16_t>(freeSpace(p) - length - 2));
    return slot;
}

} // namespace jet::write
