/*
 * Builds a Jet 4 database file in memory as a deque of zeroed 4 KiB pages, each new page taking
 * the next page number. Data pages fill rows downward from the page end while their slot table
 * grows up from offset 0x0E. Usage maps become rows on a shared holder data page and spill into
 * bitmap pages when their pages span more than 512. Index trees are laid out bottom-up from
 * presorted entries, and table definitions are split over chained pages. writeTo concatenates the
 * pages in number order, so the file is always pageCount() times 4096 bytes.
 */
#include "create/page_image.h"

#include <algorithm>

#include "jet/error.h"

namespace jet::create {
namespace {

constexpr std::size_t kRowCountOffset = 0x0C;
constexpr std::size_t kFirstSlot = 0x0E;
// An inline map covers 64 * 8 = 512 pages counted from its start page.
constexpr std::size_t kMapBitmapBytes = 64;            // inline maps: 1 + 4 + 64 bytes
// Pages one bitmap page of a reference map covers: its bits start at offset 4, so (4096 - 4) * 8 =
// 32736.
constexpr std::uint32_t kBitmapPageBits = (kPageSize - 4) * 8;

// Index pages.
constexpr std::size_t kIndexMaskOffset = 0x1B;
// Entries are packed from 0x1E0; the bit mask from 0x1B up to there marks where each entry ends.
constexpr std::size_t kIndexEntriesOffset = 0x1E0;
// Bytes of entries one index page is given; a single entry longer than this is refused.
constexpr std::size_t kIndexMaxData = 3616;

// One page of a tree level, with what its parent needs in order to point at it.
struct Level {
    std::uint32_t page;
    Buffer lastEntry;  // key + row pointer of the last entry below this page
};

// Writes the low 24 bits most significant byte first, the order index entries use for page
// numbers.
void putBigEndian24(Buffer &b, std::uint32_t v)
{
    b.push_back(std::uint8_t(v >> 16));
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}

void putBigEndian32(Buffer &b, std::uint32_t v)
{
    b.push_back(std::uint8_t(v >> 24));
    putBigEndian24(b, v & 0xFFFFFF);
}

} // namespace

std::uint32_t PageImage::allocate()
{
    // The limit is (2 << 30) / 4096 = 524288 pages, counting those already made.
    if (pages_.size() >= (std::size_t(2) << 30) / kPageSize)
        throw Error(ErrorCode::TooLong, "database would exceed 2 GiB");
    pages_.emplace_back();
    pages_.back().fill(0);
    return std::uint32_t(pages_.size() - 1);
}

std::uint32_t PageImage::newDataPage(std::uint32_t owner)
{
    std::uint32_t n = allocate();
    std::uint8_t *p = page(n);
    // Byte 0 marks a data page; offset 2 holds the free space (4096 - 0x0E = 4082 on an empty
    // page) and offset 4 the owner.
    p[0] = 0x01;
    p[1] = 0x01;
    put16(p + 2, std::uint16_t(kPageSize - kFirstSlot));
    put32(p + 4, owner);
    return n;
}

std::uint32_t PageImage::freeSpace(std::uint32_t n) const { return get16(page(n) + 2); }

bool PageImage::fits(std::uint32_t n, std::size_t length) const
{
    // Row numbers are one byte, so a page takes at most 255 rows; each row also costs a 2-byte
    // slot.
    return get16(page(n) + kRowCountOffset) < 255 && length + 2 <= freeSpace(n);
}

std::uint8_t PageImage::addRow(std::uint32_t n, const Buffer &row)
{
    if (!fits(n, row.size())) throw Error(ErrorCode::Internal, "row does not fit in its page");
    std::uint8_t *p = page(n);
    std::uint16_t count = get16(p + kRowCountOffset);
    // The new row ends where the previous one starts, and only the low 13 bits of a slot are read
    // as the offset. Example: on an empty page a 100-byte row goes to 3996..4095, and a following
    // 50-byte row to 3946..3995.
    std::uint16_t end = count == 0 ? kPageSize : get16(p + kFirstSlot + 2 * (count - 1)) & 0x1FFF;
    std::uint16_t start = std::uint16_t(end - row.size());
    std::copy(row.begin(), row.end(), p + start);
    put16(p + kFirstSlot + 2 * count, start);
    put16(p + kRowCountOffset, std::uint16_t(count + 1));
    // Free space shrinks by the row plus its slot: 4082 - 102 = 3980 after that 100-byte row.
    put16(p + 2, std::uint16_t(freeSpace(n) - row.size() - 2));
    return std::uint8_t(count);
}

std::uint32_t PageImage::addUsageMap(const std::vector<std::uint32_t> &set)
{
    Buffer row;
    // The start is rounded down to a multiple of 8 so bit 0 of the first map byte is the start
    // page. Example: pages {1001, 1003} give start 1000 and bits 1 and 3 of the first byte. An
    // empty set gets an inline map with start 0 and no bits.
    std::uint32_t start = set.empty() ? 0 : set.front() / 8 * 8;
    if (set.empty() || set.back() - start < kMapBitmapBytes * 8) {
        row.assign(1 + 4 + kMapBitmapBytes, 0);
        put32(&row[1], start);
        for (std::uint32_t p : set) row[5 + (p - start) / 8] |= std::uint8_t(1 << ((p - start) % 8));
    } else {
        // Reference map: type byte 0x01, then 17 four-byte bitmap page numbers, each page created
        // only when a page in its range is set.
        row.assign(1 + 4 * 17, 0);
        row[0] = 0x01;
        for (std::uint32_t p : set) {
            // Example: page 40000 falls in bitmap page 1 (40000 / 32736) as bit 7264.
            std::uint32_t i = p / kBitmapPageBits;
            if (i >= 17) throw Error(ErrorCode::TooLong, "usage map cannot cover the file");
            std::uint32_t bitmap = get32(&row[1 + 4 * i]);
            if (bitmap == 0) {
                bitmap = allocate();
                std::uint8_t *b = page(bitmap);
                b[0] = 0x05;
                b[1] = 0x01;
                put32(&row[1 + 4 * i], bitmap);
            }
            std::uint32_t bit = p - i * kBitmapPageBits;
            page(bitmap)[4 + bit / 8] |= std::uint8_t(1 << (bit % 8));
        }
    }
    // Holders are data pages with owner 0; a new one is started when none exists yet or the
    // current one is full.
    if (holder_ == 0 || !fits(holder_, row.size())) holder_ = newDataPage(0);
    std::uint8_t r = addRow(holder_, row);
    return rowPointer(holder_, r);
}

std::uint32_t PageImage::writeIndexTree(std::uint32_t tdef, const std::vector<IndexEntry> &sorted,
                                        std::vector<std::uint32_t> &indexPages)
{
    // Lays out one page of `entries` (already complete byte strings).
    auto emit = [&](bool node, const std::vector<Buffer> &entries, std::uint32_t tail) {
        // Page header: type 0x03 node or 0x04 leaf, owner at 4, siblings at 0x0C/0x10 (set later
        // by chain), tail child at 0x14.
        std::uint32_t n = allocate();
        indexPages.push_back(n);
        std::uint8_t *p = page(n);
        p[0] = node ? 0x03 : 0x04;
        p[1] = 0x01;
        put32(p + 4, tdef);
        put32(p + 0x14, tail);
        p[0x1A] = node ? 0x01 : 0x00;
        std::size_t used = 0;
        for (const Buffer &e : entries) {
            std::copy(e.begin(), e.end(), p + kIndexEntriesOffset + used);
            used += e.size();
            // The bit set is the entry's end offset relative to 0x1E0; e.g. entries of 10 and 12
            // bytes set bits 10 and 22.
            p[kIndexMaskOffset + used / 8] |= std::uint8_t(1 << (used % 8));
        }
        put16(p + 2, std::uint16_t(kPageSize - kIndexEntriesOffset - used));
        return n;
    };
    auto chain = [&](const std::vector<Level> &level) {
        for (std::size_t i = 0; i < level.size(); ++i) {
            std::uint8_t *p = page(level[i].page);
            // Links one level's pages in key order, 0 at both ends.
            put32(p + 0x0C, i > 0 ? level[i - 1].page : 0);
            put32(p + 0x10, i + 1 < level.size() ? level[i + 1].page : 0);
        }
    };

    std::vector<Level> level;
    std::vector<Buffer> entries;
    std::size_t used = 0;
    Buffer last;
    for (const IndexEntry &e : sorted) {
        // Leaf entry: key, 3-byte data page, 1-byte row number.
        Buffer b = e.key;
        putBigEndian24(b, e.page);
        b.push_back(e.row);
        if (b.size() > kIndexMaxData) throw Error(ErrorCode::TooLong, "index key too long");
        // `last` is still the final entry of the full leaf here; the first entry of a leaf always
        // fits because of the check above.
        if (used + b.size() > kIndexMaxData) {
            level.push_back({emit(false, entries, 0), last});
            entries.clear();
            used = 0;
        }
        used += b.size();
        last = b;
        entries.push_back(std::move(b));
    }
    // Written even when `sorted` is empty, so there is always a root page.
    level.push_back({emit(false, entries, 0), last});
    chain(level);

    // Node levels are built bottom-up until one page remains.
    while (level.size() > 1) {
        std::vector<Level> parents;
        std::vector<Buffer> nodeEntries;
        std::size_t nodeUsed = 0;
        const Level *tail = nullptr;
        // A node page refers to its last child through the tail field; a page left with one child
        // stores it as an ordinary entry with tail 0.
        auto close = [&] {
            std::uint32_t tailPage = tail->page;
            if (nodeEntries.empty()) {
                // A single child is a normal entry, not a tail.
                Buffer b = tail->lastEntry;
                putBigEndian32(b, tail->page);
                nodeEntries.push_back(b);
                tailPage = 0;
            }
            parents.push_back({emit(true, nodeEntries, tailPage), tail->lastEntry});
            nodeEntries.clear();
            nodeUsed = 0;
            tail = nullptr;
        };
        // Each child is held back as `tail` until the next arrives, then becomes an entry (its
        // last leaf entry plus a 4-byte child page). If that entry does not fit, the held child
        // becomes the tail of the page being closed instead.
        for (const Level &child : level) {
            if (tail) {
                Buffer b = tail->lastEntry;
                putBigEndian32(b, tail->page);
                if (nodeUsed + b.size() > kIndexMaxData) {
                    close();
                } else {
                    nodeUsed += b.size();
                    nodeEntries.push_back(std::move(b));
                }
            }
            tail = &child;
        }
        close();
        chain(parents);
        level = std::move(parents);
    }
    return level.front().page;
}

void PageImage::writeTableDefinition(std::uint32_t first, const Buffer &def)
{
    // The first page takes the definition's first bytes as they are, header included.
    std::size_t done = std::min<std::size_t>(def.size(), kPageSize);
    std::uint8_t *p = page(first);
    std::copy(def.begin(), def.begin() + done, p);
    // Free space is 4088 minus the bytes used, or 0 when the page is full; a 1000-byte definition
    // leaves 3088.
    put16(p + 2, std::uint16_t(done + 8 <= kPageSize ? kPageSize - 8 - done : 0));
    std::uint32_t previous = first;
    while (done < def.size()) {
        // Continuation pages carry up to 4088 bytes after an 8-byte header, each linked from
        // offset 4 of the page before; a 5000-byte definition puts 904 bytes on one.
        std::size_t chunk = std::min<std::size_t>(def.size() - done, kPageSize - 8);
        std::uint32_t n = allocate();
        std::uint8_t *c = page(n);
        c[0] = 0x02;
        c[1] = 0x01;
        put16(c + 2, std::uint16_t(kPageSize - 8 - chunk - 8));
        std::copy(def.begin() + done, def.begin() + done + chunk, c + 8);
        put32(page(previous) + 4, n);
        previous = n;
        done += chunk;
    }
}

void PageImage::writeTo(std::vector<std::uint8_t> &out) const
{
    out.clear();
    out.reserve(pages_.size() * kPageSize);
    for (const Page &p : pages_) out.insert(out.end(), p.begin(), p.end());
}

} // namespace jet::create
