#include "write/long_value.h"

#include <cstring>
#include <map>
#include <set>

#include "util/bytes.h"
#include "util/span.h"
#include "write/data_page.h"
#include "write/usage_map.h"

namespace jet::write {

namespace {

constexpr std::size_t kInlineMax = 64;

bool isLvalPage(const Page &p) { return p[0] == 0x01 && std::memcmp(p.data() + 4, "LVAL", 4) == 0; }

// A page of the column with room for `length` bytes, or a new one.
std::uint32_t lvalPageFor(Transaction &tx, const ColumnDef &c, std::size_t length)
{
    const Layout &l = tx.layout();
    if (c.lvFree.page) {
        // The last four pages with free space, highest first.
        for (std::uint32_t pg : lastUsagePages(tx, c.lvFree, 4)) {
            if (pg >= tx.pageCount()) continue;
            const auto &p = tx.page(pg);
            if (isLvalPage(p) && rowFits(l, p, length)) return pg;
        }
    }
    const std::uint32_t n = tx.allocate();
    initLvalPage(l, tx.edit(n));
    if (c.lvOwned.page) usageMapAdd(tx, c.lvOwned, n);
    if (c.lvFree.page) usageMapAdd(tx, c.lvFree, n);
    return n;
}

RowId addLvalRow(Transaction &tx, const ColumnDef &c, const Raw &row)
{
    const std::uint32_t pg = lvalPageFor(tx, c, row.size());
    auto &p = tx.edit(pg);
    const std::uint32_t slot = addRow(tx.layout(), p, row.data(), row.size());
    if (c.lvFree.page && !rowFits(tx.layout(), p, 64)) usageMapRemove(tx, c.lvFree, pg);
    return {pg, static_cast<std::uint8_t>(slot)};
}

} // namespace

Raw storeLongValue(Transaction &tx, const ColumnDef &c, const Raw &data, bool inlineOk)
{
    const Layout &l = tx.layout();
    if (data.size() > 0x3FFFFFFF) throw Error(ErrorCode::TooLong, "value too long for column " + c.name);
    Raw h(12, 0);
    const auto len = static_cast<std::uint32_t>(data.size());
    if (inlineOk && data.size() <= kInlineMax) {
        util::put32(h.data(), len | 0x80000000u);
        h.insert(h.end(), data.begin(), data.end());
        return h;
    }
    if (data.size() <= l.maxLvalRow) {
        const RowId at = addLvalRow(tx, c, data);
        util::put32(h.data(), len | 0x40000000u);
        util::put32(h.data() + 4, at.packed());
        return h;
    }
    // A chain, written from the last piece back so each piece knows the next.
    std::uint32_t next = 0;
    const std::size_t piece = l.maxLvalPiece;
    const std::size_t count = (data.size() + piece - 1) / piece;
    for (std::size_t i = count; i-- > 0;) {
        const std::size_t from = i * piece, n = std::min(piece, data.size() - from);
        Raw row(4, 0);
        util::put32(row.data(), next);
        row.insert(row.end(), data.begin() + from, data.begin() + from + n);
        next = addLvalRow(tx, c, row).packed();
    }
    util::put32(h.data(), len);
    util::put32(h.data() + 4, next);
    return h;
}

std::vector<RowId> longValueRows(Transaction &tx, const Raw &f)
{
    std::vector<RowId> out;
    if (f.size() < 12) return out;
    const std::uint32_t kind = util::u32(f.data()) >> 30;
    if (kind == 2) return out;
    const std::uint32_t total = util::u32(f.data()) & 0x3FFFFFFF;
    RowId at = RowId::unpack(util::u32(f.data() + 4));
    std::size_t got = 0;
    while (at.page && out.size() < 600000) {
        out.push_back(at);
        if (kind == 1) break;
        const auto &p = tx.page(at.page);
        std::uint32_t s, e;
        rowBounds(tx.layout(), p, at.row, s, e);
        if (e - s < 4) util::corrupt("long value piece too short");
        got += e - s - 4;
        if (got >= total) break;
        at = RowId::unpack(util::u32(p.data() + s));
    }
    return out;
}

void freeLongValue(Transaction &tx, const ColumnDef &c, const Raw &field)
{
    // Long-value rows carry no flags (some readers do not mask them), so a
    // freed row cannot be marked: a page is given back when every row on it
    // belonged to this value; rows on shared pages stay until compaction.
    const Layout &l = tx.layout();
    std::map<std::uint32_t, std::set<std::uint8_t>> byPage;
    for (const RowId &r : longValueRows(tx, field)) byPage[r.page].insert(r.row);
    for (const auto &[pg, rows] : byPage) {
        const auto &p = tx.page(pg);
        if (!isLvalPage(p) || rows.size() != rowCount(l, p)) continue;
        if (c.lvOwned.page) usageMapRemove(tx, c.lvOwned, pg);
        if (c.lvFree.page) usageMapRemove(tx, c.lvFree, pg);
        tx.release(pg);
    }
}

} // namespace jet::write
