/*
 * Maintains one index B-tree inside a write transaction. decodeIndexPage and encodeIndexPage
 * convert between page bytes and NodePage. An insert or remove descends from the fixed root to a
 * leaf and keeps a Path of decoded levels with each level's slot in its parent. It then changes
 * the leaf in memory, marks levels dirty and saves them bottom up. A page that no longer fits is
 * split into a new left sibling plus a separator in the parent, which can cascade up to the root.
 * Each separator must equal the largest entry under its child, so propagateMax copies a changed
 * maximum upward.
 */
#include "index/index_writer.h"

#include <algorithm>

#include "util/bytes.h"
#include "util/span.h"
#include "write/usage_map.h"

namespace jet::index {

using write::Layout;

// Compares byte by byte and returns -1, 0 or 1; when one key is a prefix of the other, the shorter
// sorts first, so {1,2} comes before {1,2,3}.
int compareKeys(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

int compareEntries(const Entry &a, const Entry &b)
{
    if (int c = compareKeys(a.key, b.key)) return c;
    if (a.page != b.page) return a.page < b.page ? -1 : 1;
    if (a.row != b.row) return a.row < b.row ? -1 : 1;
    return 0;
}

NodePage decodeIndexPage(const Layout &l, const std::vector<std::uint8_t> &p)
{
    if (p.size() != l.pageSize || (p[0] != 0x03 && p[0] != 0x04)) util::corrupt("not an index page");
    NodePage ip;
    ip.leaf = p[0] == 0x04;
    ip.owner = util::u32(p.data() + 4);
    ip.prev = util::u32(p.data() + l.idxPrev);
    ip.next = util::u32(p.data() + l.idxNext);
    ip.tail = util::u32(p.data() + l.idxTail);
    const std::size_t prefix = l.idxPrefixSize == 1 ? p[l.idxPrefix] : util::u16(p.data() + l.idxPrefix);
    const std::size_t tailBytes = ip.leaf ? 4 : 8;
    std::size_t start = 0;
    std::vector<std::uint8_t> first;
    // Bit k marks an entry ending k bytes past idxEntries. Each entry after the first is prefixed
    // with the first `prefix` bytes of the first entry's full bytes, trailer included.
    for (std::size_t k = 0; k < l.idxMaskSize * 8; ++k) {
        if (!(p[l.idxMask + k / 8] & (1u << (k % 8)))) continue;
        // An end at or before the previous one, including a bit at offset 0, or an end past the
        // page is rejected.
        if (k <= start || l.idxEntries + k > l.pageSize) util::corrupt("index entry bounds");
        std::vector<std::uint8_t> bytes;
        if (!ip.entries.empty()) {
            if (prefix > first.size()) util::corrupt("index prefix longer than the first entry");
            bytes.assign(first.begin(), first.begin() + prefix);
        }
        bytes.insert(bytes.end(), p.begin() + l.idxEntries + start, p.begin() + l.idxEntries + k);
        if (ip.entries.empty()) first = bytes;
        if (bytes.size() < tailBytes) util::corrupt("index entry too short");
        Entry e;
        const std::size_t keyLen = bytes.size() - tailBytes;
        e.key.assign(bytes.begin(), bytes.begin() + keyLen);
        e.page = util::be24(bytes.data() + keyLen);
        e.row = bytes[keyLen + 3];
        if (!ip.leaf) e.child = util::be32(bytes.data() + keyLen + 4);
        ip.entries.push_back(std::move(e));
        start = k;
    }
    return ip;
}

bool encodeIndexPage(const Layout &l, const NodePage &ip, std::vector<std::uint8_t> &p)
{
    // Every entry is written whole and the prefix length is 0, in both
    // formats. Pages from older writers that share a prefix still decode.
    std::size_t total = 0;
    for (std::size_t i = 0; i < ip.entries.size(); ++i)
        total += ip.entries[i].key.size() + (ip.leaf ? 4 : 8);
    // write() treats false as an internal error, while save() splits the page instead.
    if (total > l.idxMaxData) return false;
    p.assign(l.pageSize, 0);
    p[0] = ip.leaf ? 0x04 : 0x03;
    p[1] = 0x01;
    util::put16(p.data() + 2, static_cast<std::uint16_t>(l.pageSize - l.idxEntries - total));
    util::put32(p.data() + 4, ip.owner);
    util::put32(p.data() + l.idxPrev, ip.prev);
    util::put32(p.data() + l.idxNext, ip.next);
    util::put32(p.data() + l.idxTail, ip.tail);
    p[l.idxNodeMarker] = ip.leaf ? 0 : 1;
    std::size_t at = 0;
    for (std::size_t i = 0; i < ip.entries.size(); ++i) {
        const Entry &e = ip.entries[i];
        std::uint8_t *d = p.data() + l.idxEntries + at;
        std::copy(e.key.begin(), e.key.end(), d);
        d += e.key.size();
        d[0] = static_cast<std::uint8_t>(e.page >> 16);
        d[1] = static_cast<std::uint8_t>(e.page >> 8);
        d[2] = static_cast<std::uint8_t>(e.page);
        d[3] = e.row;
        if (!ip.leaf) {
            d[4] = static_cast<std::uint8_t>(e.child >> 24);
            d[5] = static_cast<std::uint8_t>(e.child >> 16);
            d[6] = static_cast<std::uint8_t>(e.child >> 8);
            d[7] = static_cast<std::uint8_t>(e.child);
        }
        at += e.key.size() + (ip.leaf ? 4 : 8);
        // Sets the bitmap bit at each entry's end offset: entries of 7 and 9 bytes set bits 7 and
        // 16.
        p[l.idxMask + at / 8] |= static_cast<std::uint8_t>(1u << (at % 8));
    }
    return true;
}

IndexWriter::IndexWriter(write::Transaction &tx, const write::TableDef &table, const write::RealIndexDef &index)
    : tx_(tx), table_(table), index_(index)
{
}

IndexWriter::Path IndexWriter::descend(const Entry &target, bool keyOnly)
{
    Path path;
    std::uint32_t page = index_.rootPage;
    // slot records which parent entry led to each page, or -1 when the page was reached through
    // the tail; the root has no parent.
    int slot = -1;
    for (int depth = 0;; ++depth) {
        if (depth > 32) util::corrupt("index tree too deep (a loop?)");
        NodePage ip = decodeIndexPage(tx_.layout(), tx_.page(page));
        const bool leaf = ip.leaf;
        path.push_back({page, std::move(ip), slot});
        if (leaf) return path;
        const NodePage &n = path.back().content;
        std::size_t i = 0;
        for (; i < n.entries.size(); ++i) {
            // keyOnly, used by containsKey, compares keys alone; otherwise page and row break
            // ties, so equal keys route by row.
            const int c = keyOnly ? compareKeys(n.entries[i].key, target.key) : compareEntries(n.entries[i], target);
            if (c >= 0) break;
        }
        // A separator equals its subtree's maximum, so the first one not below the target names
        // the subtree that holds it. Targets above every separator go to the tail, or to the last
        // child when there is no tail.
        if (i < n.entries.size()) { page = n.entries[i].child; slot = static_cast<int>(i); }
        else if (n.tail) { page = n.tail; slot = -1; }
        else if (!n.entries.empty()) { page = n.entries.back().child; slot = static_cast<int>(n.entries.size() - 1); }
        else util::corrupt("empty index node");
        if (page == 0) util::corrupt("index node without child");
    }
}

bool IndexWriter::containsKey(const std::vector<std::uint8_t> &key)
{
    Entry probe;
    probe.key = key;
    Path path = descend(probe, true);
    const NodePage *leaf = &path.back().content;
    NodePage next;
    // Checks the leaf that was reached and at most one following leaf. The first key not below the
    // probe decides the answer.
    for (int hops = 0; hops < 2; ++hops) {
        for (const Entry &e : leaf->entries) {
            const int c = compareKeys(e.key, key);
            if (c == 0) return true;
            if (c > 0) return false;
        }
        if (!leaf->next) return false;
        next = decodeIndexPage(tx_.layout(), tx_.page(leaf->next));
        leaf = &next;
    }
    return false;
}

void IndexWriter::write(std::uint32_t page, const NodePage &ip)
{
    std::vector<std::uint8_t> img;
    if (!encodeIndexPage(tx_.layout(), ip, img)) throw Error(ErrorCode::Internal, "index page overflow");
    tx_.edit(page) = std::move(img);
}

std::uint32_t IndexWriter::newPage()
{
    const std::uint32_t n = tx_.allocate();
    // The new page is added to the index's usage map when it has one; dropPage removes it again.
    if (index_.usageMap.page) write::usageMapAdd(tx_, index_.usageMap, n);
    return n;
}

void IndexWriter::dropPage(std::uint32_t page, const NodePage &ip)
{
    // Unlink from the level's chain, then free.
    if (ip.prev) {
        auto &p = tx_.edit(ip.prev);
        util::put32(p.data() + tx_.layout().idxNext, ip.next);
    }
    if (ip.next) {
        auto &p = tx_.edit(ip.next);
        util::put32(p.data() + tx_.layout().idxPrev, ip.prev);
    }
    if (index_.usageMap.page) write::usageMapRemove(tx_, index_.usageMap, page);
    tx_.release(page);
}

Entry IndexWriter::subtreeMax(std::uint32_t page, int depth)
{
    if (depth > 32) util::corrupt("index tree too deep (a loop?)");
    const NodePage ip = decodeIndexPage(tx_.layout(), tx_.page(page));
    // Follows tails down to a leaf, whose last entry is the subtree's maximum. The child is zeroed
    // so the caller can set its own.
    if (!ip.leaf && ip.tail) return subtreeMax(ip.tail, depth + 1);
    if (ip.entries.empty()) util::corrupt("empty index page inside the tree");
    Entry e = ip.entries.back();
    e.child = 0;
    return e;
}

// After level k's last entry changed, copy it into the ancestors that hold it.
void IndexWriter::propagateMax(Path &path, std::size_t k, std::vector<bool> &dirty)
{
    const NodePage &c = path[k].content;
    if (c.entries.empty() && (c.leaf || !c.tail)) return;
    // Pages below level k are saved by now, so a tail's maximum can be read.
    Entry m = (!c.leaf && c.tail) ? subtreeMax(c.tail) : c.entries.back();
    for (std::size_t lv = k; lv > 0; --lv) {
        Level &parent = path[lv - 1];
        const int slot = path[lv].slot;
        if (slot < 0) continue;  // a tail has no copy; the parent's maximum changed too
        Entry &pe = parent.content.entries[static_cast<std::size_t>(slot)];
        if (compareEntries(pe, m) == 0) return;
        pe.key = m.key;
        pe.page = m.page;
        pe.row = m.row;
        dirty[lv - 1] = true;
        // The updated entry is the parent's maximum only if it is the parent's last entry and the
        // parent has no tail; otherwise the copies above stay correct.
        if (static_cast<std::size_t>(slot) + 1 != parent.content.entries.size() || parent.content.tail) return;
    }
}

void IndexWriter::save(Path &path, std::size_t k, std::vector<bool> &dirty)
{
    std::vector<std::uint8_t> img;
    if (encodeIndexPage(tx_.layout(), path[k].content, img)) {
        tx_.edit(path[k].page) = std::move(img);
        return;
    }
    if (k == 0) {
        // The root keeps its page: its contents move to a new page below it.
        Level child{newPage(), path[0].content, -1};
        child.content.prev = child.content.next = 0;
        NodePage root;
        root.leaf = false;
        root.owner = path[0].content.owner;
        root.tail = child.page;
        path[0].content = root;
        path.insert(path.begin() + 1, child);
        dirty.insert(dirty.begin() + 1, true);
        splitChild(path, 1, dirty);
        save(path, 0, dirty);
        return;
    }
    splitChild(path, k, dirty);
}

void IndexWriter::splitChild(Path &path, std::size_t k, std::vector<bool> &dirty)
{
    Level &p = path[k];
    Level &q = path[k - 1];
    const std::size_t n = p.content.entries.size();
    // A split needs at least one entry per half; a single oversized entry raises Internal.
    if (n < 2) throw Error(ErrorCode::Internal, "index entry larger than a page");
    // Split by bytes, not by count: with keys of very different lengths a
    // split by count can leave a half that still overflows.
    const std::size_t per = p.content.leaf ? 4 : 8;
    // before[i] is the byte size of the first i entries. For example, sizes 10, 10, 10, 50 give 0,
    // 10, 20, 30, 80, and h stops at 3 (left 30, right 50). The next two loops then move h to fit
    // each half within idxMaxData.
    std::vector<std::size_t> before(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) before[i + 1] = before[i] + p.content.entries[i].key.size() + per;
    const std::size_t max = tx_.layout().idxMaxData;
    std::size_t h = 1;
    while (h < n - 1 && before[h] < before[n] / 2) ++h;
    while (h > 1 && before[h] > max) --h;
    while (h < n - 1 && before[n] - before[h] > max) ++h;
    NodePage left;
    left.leaf = p.content.leaf;
    left.owner = p.content.owner;
    left.entries.assign(p.content.entries.begin(), p.content.entries.begin() + static_cast<long>(h));
    p.content.entries.erase(p.content.entries.begin(), p.content.entries.begin() + static_cast<long>(h));
    // The left half's last entry becomes its separator in the parent. In a node, that entry's
    // child becomes the left page's tail, since a tail carries no entry.
    Entry leftMax = left.entries.back();
    leftMax.child = 0;
    if (!left.leaf && left.entries.size() > 1) {
        left.tail = left.entries.back().child;
        left.entries.pop_back();
    }
    // The new page is linked into the level chain just before p, and both halves are written now.
    const std::uint32_t ln = newPage();
    left.prev = p.content.prev;
    left.next = p.page;
    if (p.content.prev) {
        auto &pp = tx_.edit(p.content.prev);
        util::put32(pp.data() + tx_.layout().idxNext, ln);
    }
    p.content.prev = ln;
    write(ln, left);
    write(p.page, p.content);

    Entry up = leftMax;
    up.child = ln;
    auto &qe = q.content.entries;
    // The separator goes just before p's own entry, so p's slot moves up by one; when p is the
    // tail, the separator is appended last.
    if (p.slot >= 0) {
        qe.insert(qe.begin() + p.slot, up);
        p.slot += 1;
    } else {
        qe.push_back(up);
    }
    // A parent with no tail and two or more entries gets its last child as its tail, dropping that
    // child's entry.
    if (!q.content.tail && qe.size() > 1) {
        q.content.tail = qe.back().child;
        qe.pop_back();
    }
    dirty[k] = false;
    dirty[k - 1] = true;
}

void IndexWriter::insert(const Entry &e0)
{
    Entry e = e0;
    // Leaf entries carry no child, so any child in the argument is dropped before the entry is
    // stored.
    e.child = 0;
    Path path = descend(e, false);
    auto &entries = path.back().content.entries;
    auto pos = std::lower_bound(entries.begin(), entries.end(), e,
                                [](const Entry &a, const Entry &b) { return compareEntries(a, b) < 0; });
    if (pos != entries.end() && compareEntries(*pos, e) == 0) return;
    const bool last = pos == entries.end();
    entries.insert(pos, e);
    std::vector<bool> dirty(path.size(), false);
    dirty.back() = true;
    // Appending at the leaf's end changes its maximum, which the separators above must copy.
    if (last) propagateMax(path, path.size() - 1, dirty);
    // Saves dirty levels from leaf to root; a split dirties the parent, which this loop reaches
    // next.
    for (std::size_t k = path.size(); k-- > 0;) {
        if (!dirty[k]) continue;
        const std::size_t before = path.size();
        save(path, k, dirty);
        if (path.size() != before) break;  // the root split: everything above is saved
    }
}

bool IndexWriter::remove(const Entry &e0)
{
    Entry e = e0;
    e.child = 0;
    Path path = descend(e, false);
    auto &entries = path.back().content.entries;
    auto pos = std::lower_bound(entries.begin(), entries.end(), e,
                                [](const Entry &a, const Entry &b) { return compareEntries(a, b) < 0; });
    if (pos == entries.end() || compareEntries(*pos, e) != 0) return false;
    const bool wasLast = pos + 1 == entries.end();
    entries.erase(pos);
    std::vector<bool> dirty(path.size(), false);
    dirty.back() = true;

    // Remove pages that became empty, bottom up (the root stays).
    std::size_t k = path.size() - 1;
    bool dropped = false;
    // A non-root page left with no entries and no tail is freed, and its parent forgets it. Its
    // entry is erased, or, if it was the tail, the parent's last entry becomes the tail (or the
    // tail is cleared). The parent is then checked the same way.
    while (k > 0 && path[k].content.entries.empty() && !path[k].content.tail) {
        dropPage(path[k].page, path[k].content);
        dropped = true;
        Level &q = path[k - 1];
        auto &qe = q.content.entries;
        if (path[k].slot >= 0) {
            qe.erase(qe.begin() + path[k].slot);
        } else if (!qe.empty()) {
            q.content.tail = qe.back().child;
            qe.pop_back();
        } else {
            q.content.tail = 0;
        }
        dirty[k] = false;
        dirty[k - 1] = true;
        path.pop_back();
        dirty.pop_back();
        --k;
    }
    Level &top = path[k];
    if (k == 0 && !top.content.leaf && top.content.entries.empty() && !top.content.tail) {
        top.content = NodePage{true, top.content.owner, 0, 0, 0, {}};  // empty tree: an empty leaf
    }
    // A node left with one child keeps it as a normal entry.
    if (!top.content.leaf && top.content.entries.empty() && top.content.tail) {
        Entry m = subtreeMax(top.content.tail);
        m.child = top.content.tail;
        top.content.entries.push_back(m);
        top.content.tail = 0;
    }
    // Removing the last entry or a whole child can change the maximum under level k.
    if (wasLast || dropped) propagateMax(path, k, dirty);
    for (std::size_t lv = path.size(); lv-- > 0;)
        if (dirty[lv]) save(path, lv, dirty);
    return true;
}

// Visits each node's entry children in order and then its tail, so leaf entries come out in index
// order; a tree deeper than 32 levels is corrupt.
void IndexWriter::collect(std::uint32_t page, int depth, std::vector<Entry> &out)
{
    if (depth > 32) util::corrupt("index tree too deep (a loop?)");
    const NodePage ip = decodeIndexPage(tx_.layout(), tx_.page(page));
    if (ip.leaf) {
        out.insert(out.end(), ip.entries.begin(), ip.entries.end());
        return;
    }
    for (const Entry &e : ip.entries) collect(e.child, depth + 1, out);
    if (ip.tail) collect(ip.tail, depth + 1, out);
}

std::vector<Entry> IndexWriter::all()
{
    std::vector<Entry> out;
    collect(index_.rootPage, 0, out);
    return out;
}

} // namespace jet::index
