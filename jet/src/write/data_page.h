// Rows on a data page: the slot table, free space, adding and flagging rows.
//
// Rows grow from the page end backwards in slot order; slot i ends where
// slot i-1 starts. Deleted rows keep their bytes and slot.
#pragma once

#include <cstdint>
#include <vector>

#include "write/layout.h"

namespace jet::write {

using Page = std::vector<std::uint8_t>;

std::uint16_t rowCount(const Layout &l, const Page &p);
std::uint16_t freeSpace(const Page &p);
std::uint16_t slotFlags(const Layout &l, const Page &p, std::uint32_t slot);
void setSlotFlags(const Layout &l, Page &p, std::uint32_t slot, std::uint16_t flags);

// Byte range [start, end) of a row. Throws Corrupt when the slot table does
// not describe a sane row.
void rowBounds(const Layout &l, const Page &p, std::uint32_t slot, std::uint32_t &start, std::uint32_t &end);

// Fills a fresh data page (owner = table definition page, or "LVAL").
void initDataPage(const Layout &l, Page &p, std::uint32_t owner);
void initLvalPage(const Layout &l, Page &p);

// True when a row of `length` bytes fits (room for its bytes and its slot,
// and fewer than 255 rows).
bool rowFits(const Layout &l, const Page &p, std::size_t length);

// Appends a row; returns its slot. The caller checked rowFits.
std::uint32_t addRow(const Layout &l, Page &p, const std::uint8_t *data, std::size_t length,
                     std::uint16_t flags = 0);

} // namespace jet::write
