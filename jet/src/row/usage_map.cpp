/*
 * Turns a usage map row into ascending page numbers. rowAt fetches the row, its first byte picks
 * the inline or reference form, and addBits turns each set bit into a page number, capped at the
 * pager's page count.
 */
#include "row/usage_map.h"

#include "row/data_page.h"

namespace jet::row {

namespace {

// Bit k of byte i, low bit first, stands for page start + 8*i + k. For example, start 100 with
// byte 1 = 0x05 gives pages 108 and 110. The loop returns at the first page at or past the limit,
// because later bits are only higher.
void addBits(util::ByteView bits, std::uint64_t start, std::uint32_t limit,
             std::vector<std::uint32_t> &out)
{
    for (std::size_t i = 0; i < bits.size(); ++i) {
        std::uint8_t b = bits.data()[i];
        if (!b)
            continue;
        for (int k = 0; k < 8; ++k) {
            if (!(b & (1 << k)))
                continue;
            std::uint64_t p = start + 8 * i + k;
            if (p >= limit)
                return;
            out.push_back(static_cast<std::uint32_t>(p));
        }
    }
}

} // namespace

std::vector<std::uint32_t> readUsageMap(page::Pager &pager, catalog::RowPointer where)
{
    std::vector<std::uint32_t> out;
    if (where.null())
        return out;
    page::PageRef keep;
    util::ByteView row = rowAt(pager, where, keep);
    std::uint8_t kind = row.u8(0);
    const std::uint32_t limit = pager.pageCount();
    if (kind == 0) {
        std::uint32_t start = row.u32(1);
        addBits(row.sub(5, row.size() - 5), start, limit, out);
    } else if (kind == 1) {
        // The first 4 bytes of each bitmap page are skipped and the rest are bits, so a 4096-byte
        // page covers (4096-4)*8 = 32736 page numbers.
        const std::uint64_t bitsPerPage = (pager.pageSize() - 4) * 8ull;
        std::size_t n = (row.size() - 1) / 4;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t bp = row.u32(1 + 4 * i);
            if (bp == 0)
                continue;
            // Entries whose range starts at or past the end of the file are not read.
            if (i * bitsPerPage >= limit)
                break;
            auto ref = pager.page(bp);
            if ((*ref)[0] != page::kUsageBitmapPage)
                util::corrupt("usage map points at a page that is not a bitmap");
            util::ByteView b(ref->data(), ref->size());
            addBits(b.sub(4, b.size() - 4), i * bitsPerPage, limit, out);
        }
    } else {
        util::corrupt("unknown usage map type");
    }
    return out;
}

} // namespace jet::row
