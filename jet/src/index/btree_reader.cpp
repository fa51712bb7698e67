/*
 * Reads index pages and searches index B-trees without writing. readIndexPage decodes one page
 * with the offsets of the file's format, rebuilding each key from the entry bitmap and the shared
 * prefix. findByKeyPrefix uses it to descend from a root to a leaf, then follows the leaf chain
 * and gathers the bookmark of every entry whose key starts with the prefix.
 */
#include "index/btree_reader.h"

#include <algorithm>
#include <unordered_set>

#include "util/span.h"

namespace jet::index {

namespace {

// Offsets of the header fields, the entry bitmap and the first entry byte for one format;
// prefixSize is the width of the prefix-length field and maskSize the bitmap length in bytes.
struct Layout {
    std::size_t prev, next, tail, prefix, prefixSize, mask, maskSize, entries;
};

const Layout &layoutFor(Format f)
{
    // Jet3 pages keep a one-byte prefix length and a 226-byte bitmap; every other format uses the
    // second layout.
    static const Layout jet3{0x08, 0x0C, 0x10, 0x14, 1, 0x16, 226, 0xF8};
    static const Layout jet4{0x0C, 0x10, 0x14, 0x18, 2, 0x1B, 453, 0x1E0};
    return f == Format::Jet3 ? jet3 : jet4;
}

bool startsWith(const std::vector<std::uint8_t> &key, const std::vector<std::uint8_t> &prefix)
{
    return key.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), key.begin());
}

} // namespace

IndexPage readIndexPage(page::Pager &pager, std::uint32_t pageNo)
{
    auto ref = pager.page(pageNo);
    util::ByteView b(ref->data(), ref->size());
    const Layout &L = layoutFor(pager.format());
    IndexPage out;
    std::uint8_t type = b.u8(0);
    if (type != page::kIndexLeafPage && type != page::kIndexNodePage)
        util::corrupt("page " + std::to_string(pageNo) + " is not an index page");
    out.leaf = type == page::kIndexLeafPage;
    out.prev = b.u32(L.prev);
    out.next = b.u32(L.next);
    out.tail = b.u32(L.tail);
    std::size_t prefixLen = L.prefixSize == 1 ? b.u8(L.prefix) : b.u16(L.prefix);
    util::ByteView mask = b.sub(L.mask, L.maskSize);
    // Each entry ends with a 3-byte big-endian data page and a row byte; node entries add a 4-byte
    // big-endian child page.
    const std::size_t trailer = out.leaf ? 4 : 8;

    std::vector<std::uint8_t> firstPrefix;
    std::size_t start = L.entries;
    // A set bit marks where an entry ends, counted from L.entries, and the entry starts at the
    // previous end. For example, bits 7 and 16 give entries of bytes 0–6 and 7–15 past L.entries.
    for (std::size_t bit = 0; bit < L.maskSize * 8; ++bit) {
        if (!((mask.data()[bit / 8] >> (bit % 8)) & 1))
            continue;
        std::size_t end = L.entries + bit;
        if (end > b.size())
            util::corrupt("index entry past its page");
        if (end <= start)
            continue;
        util::ByteView e = b.sub(start, end - start);
        IndexEntry entry;
        // Entries after the first begin with the first key's prefix bytes, which the page stores
        // only once.
        if (!out.entries.empty() && prefixLen > 0)
            entry.key = firstPrefix;
        if (e.size() < trailer)
            util::corrupt("index entry too short");
        entry.key.insert(entry.key.end(), e.data(), e.data() + e.size() - trailer);
        const std::uint8_t *t = e.data() + e.size() - trailer;
        entry.dataPage = util::be24(t);
        entry.dataRow = t[3];
        if (!out.leaf)
            entry.child = util::be32(t + 4);
        // The shared prefix is cut from the first entry's key, trailer excluded, so it cannot be
        // longer than that key.
        if (out.entries.empty() && prefixLen > 0) {
            if (prefixLen > entry.key.size())
                util::corrupt("index prefix longer than the first entry");
            firstPrefix.assign(entry.key.begin(), entry.key.begin() + prefixLen);
        }
        out.entries.push_back(std::move(entry));
        start = end;
    }
    return out;
}

std::vector<Bookmark> findByKeyPrefix(page::Pager &pager, std::uint32_t root,
                                      const std::vector<std::uint8_t> &prefix)
{
    // Descend to the first leaf that can hold the prefix.
    std::uint32_t pageNo = root;
    IndexPage page;
    for (int depth = 0;; ++depth) {
        if (depth > 32)
            util::corrupt("index tree too deep");
        page = readIndexPage(pager, pageNo);
        if (page.leaf)
            break;
        std::uint32_t child = 0;
        // Keys that start with the prefix never sort below it, so the first separator that is not
        // below the prefix names the child that holds the first match.
        for (const auto &e : page.entries)
            if (!std::lexicographical_compare(e.key.begin(), e.key.end(), prefix.begin(), prefix.end())) {
                child = e.child;
                break;
            }
        // When every separator is below the prefix, the search goes to the tail, or to the last
        // child if there is no tail; with no child at all there is no match.
        if (child == 0)
            child = page.tail ? page.tail : (page.entries.empty() ? 0 : page.entries.back().child);
        if (child == 0)
            return {};
        pageNo = child;
    }
    // Walk the leaves while keys still start with the prefix.
    std::vector<Bookmark> out;
    std::unordered_set<std::uint32_t> seen;
    for (;;) {
        if (!seen.insert(pageNo).second)
            util::corrupt("index leaves form a loop");
        // Keys below the prefix are skipped, and the first larger key that lacks the prefix ends
        // the search. For example, with prefix 41, the keys 40, 4142 and 42 are skipped, collected
        // and stop the search.
        for (const auto &e : page.entries) {
            if (startsWith(e.key, prefix)) {
                out.push_back({e.dataPage, e.dataRow});
            } else if (!std::lexicographical_compare(e.key.begin(), e.key.end(), prefix.begin(),
                                                     prefix.end())) {
                return out;  // past every matching key
            }
        }
        if (page.next == 0)
            return out;
        pageNo = page.next;
        page = readIndexPage(pager, pageNo);
        if (!page.leaf)
            util::corrupt("index leaf chain reaches a node page");
    }
}

} // namespace jet::index
