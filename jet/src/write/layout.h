// Byte positions that differ between Jet 3 and Jet 4, for the write side.
#pragma once

#include <cstdint>

#include "jet/schema.h"

namespace jet::write {

struct Layout {
    Format format;
    std::uint32_t pageSize;
    std::uint32_t rowCountOffset;   // data page: row count; the slot table follows
    std::uint32_t emptyFree;        // free space of an empty data page
    std::uint32_t maxRowSize;       // longest row we write
    std::uint32_t maxLvalRow;       // longest single long-value row
    std::uint32_t maxLvalPiece;     // data bytes per piece of a long-value chain
    // Index pages.
    std::uint32_t idxPrev, idxNext, idxTail, idxPrefix, idxPrefixSize, idxNodeMarker, idxMask,
        idxMaskSize, idxEntries, idxMaxData;

    bool jet3() const { return format == Format::Jet3; }
    std::uint32_t slotOffset(std::uint32_t slot) const { return rowCountOffset + 2 + 2 * slot; }
};

inline Layout layoutFor(Format f)
{
    if (f == Format::Jet3)
        return {f, 2048, 8, 2038, 2012, 2032, 2028, 0x08, 0x0C, 0x10, 0x14, 1, 0x15, 0x16, 226, 0xF8, 1800};
    return {f, 4096, 12, 4082, 4060, 4076, 4072, 0x0C, 0x10, 0x14, 0x18, 2, 0x1A, 0x1B, 453, 0x1E0, 3616};
}

// Row offset flags.
constexpr std::uint16_t kRowDeleted = 0xC000;   // both bits
constexpr std::uint16_t kRowPointer = 0x4000;   // the slot points to where the row lives
constexpr std::uint16_t kRowMovedBody = 0x8000; // the body of a moved row
constexpr std::uint16_t kRowOffsetMask = 0x1FFF;

// A row pointer as stored in usage-map, long-value and redirect fields.
struct RowId {
    std::uint32_t page = 0;
    std::uint8_t row = 0;
    bool operator==(const RowId &) const = default;
    std::uint32_t packed() const { return (page << 8) | row; }
    static RowId unpack(std::uint32_t v) { return {v >> 8, static_cast<std::uint8_t>(v & 0xFF)}; }
};

} // namespace jet::write
