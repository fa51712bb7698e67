// Rows on a data page (type 0x01): the row offset table and row bounds.
//
// Row i ends where row i-1 starts (row 0 ends at the page end). Offsets
// carry two flag bits: 0x8000 (deleted, or the moved body of an overflow
// row) and 0x4000 (overflow pointer when 0x8000 is clear).
#pragma once

#include <cstdint>

#include "catalog/tdef.h"
#include "page/pager.h"
#include "util/span.h"

namespace jet::row {

constexpr std::uint16_t kDeletedFlag = 0x8000;
constexpr std::uint16_t kOverflowFlag = 0x4000;

class DataPage {
public:
    // Throws Corrupt if the page is not a data page or its row table does
    // not fit.
    DataPage(page::PageRef ref, Format f);

    std::uint32_t owner() const;
    std::uint16_t rowCount() const { return rowCount_; }
    // Raw offset word of slot i (flags included).
    std::uint16_t offsetWord(std::uint16_t i) const;
    bool deleted(std::uint16_t i) const { return (offsetWord(i) & kDeletedFlag) != 0; }
    bool overflow(std::uint16_t i) const
    {
        return (offsetWord(i) & (kDeletedFlag | kOverflowFlag)) == kOverflowFlag;
    }
    // Bytes of row i. Throws Corrupt when the bounds are impossible.
    util::ByteView row(std::uint16_t i) const;
    const page::PageRef &ref() const { return ref_; }

private:
    page::PageRef ref_;
    util::ByteView bytes_;
    std::size_t tableStart_;
    std::uint16_t rowCount_;
};

// The bytes of the row a row pointer names (no flag handling), for usage
// maps and long values. `keep` holds the page alive.
util::ByteView rowAt(page::Pager &pager, catalog::RowPointer p, page::PageRef &keep);

} // namespace jet::row
