/*
 * Assembles the bytes of a memo or OLE value from the 12-byte header in its row field. The storage
 * bits select inline data, a single LVAL row, or a chain of LVAL rows fetched through row::rowAt.
 * Each step checks the declared length and the pointers against the file before copying anything.
 */
#include "lval/long_value.h"

#include <algorithm>
#include <unordered_set>

#include "catalog/tdef.h"
#include "row/data_page.h"

namespace jet::lval {

std::vector<std::uint8_t> readLongValue(page::Pager &pager, util::ByteView field)
{
    field.need(0, 12, "long value header too short");
    std::uint32_t word = field.u32(0);
    std::size_t length = word & 0x3FFFFFFF;
    // For a word of 0x80000010, kind is 0x80 and length is 16; a kind of 0xC0 is rejected below.
    std::uint8_t kind = static_cast<std::uint8_t>(word >> 24) & 0xC0;
    std::vector<std::uint8_t> out;

    if (kind == 0x80) {
        // Inline data is taken as every byte after the header.
        util::ByteView data = field.sub(12, field.size() - 12);
        out.assign(data.data(), data.data() + data.size());
        return out;
    }
    if (kind == 0xC0)
        util::corrupt("unknown long value storage");
    // Capping the length at the file size keeps a damaged header from reserving huge amounts of
    // memory.
    const std::uint64_t maxBytes = static_cast<std::uint64_t>(pager.pageCount()) * pager.pageSize();
    if (length > maxBytes)
        util::corrupt("long value longer than the file");

    auto ptr = catalog::RowPointer::from(field.u32(4));
    page::PageRef keep;
    if (kind == 0x40) {
        util::ByteView data = row::rowAt(pager, ptr, keep);
        if (data.size() < length)
            util::corrupt("long value shorter than its length");
        out.assign(data.data(), data.data() + length);
        return out;
    }
    out.reserve(length);
    std::unordered_set<std::uint32_t> seen;
    while (out.size() < length) {
        if (ptr.null())
            util::corrupt("long value chain ends early");
        // The key (page << 8) | row names one row; meeting it twice means the chain loops.
        if (!seen.insert((ptr.page << 8) | ptr.row).second)
            util::corrupt("long value chain loops");
        util::ByteView piece = row::rowAt(pager, ptr, keep);
        ptr = catalog::RowPointer::from(piece.u32(0));
        // Each chain row starts with a 4-byte pointer to the next row, and the last piece is cut
        // to the bytes still missing.
        std::size_t n = std::min(piece.size() - 4, length - out.size());
        out.insert(out.end(), piece.data() + 4, piece.data() + 4 + n);
    }
    return out;
}

} // namespace jet::lval
