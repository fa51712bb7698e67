/*
 * Checks a database file and collects every problem found as a line of text, instead of stopping
 * at the first error. checkDatabase opens a Transaction and loads the global page map first, so
 * later map reads can flag pages it marks free; it then lists the tables and checks each one.
 * checkTable reads a table's definition, validates its owned and free-space maps, and decodes
 * every live row, following redirects to moved bodies and reading long values. It then hands the
 * decoded rows to checkIndex, which walks each tree through walk, checks order and node copies,
 * and compares entries with keys rebuilt from those rows. Errors thrown below are caught and
 * turned into problem lines, so one damaged table or index does not stop the rest.
 */
#include "check/check.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "index/index_writer.h"
#include "index/key_encoder.h"
#include "jet/error.h"
#include "util/bytes.h"
#include "write/catalog.h"
#include "write/data_page.h"
#include "write/long_value.h"
#include "write/usage_map.h"

namespace jet::check {

using namespace jet::write;

namespace {

// State shared by one check: the transaction read from, the problem lines collected so far, and
// the pages the global map lists, used only once haveGlobal is set.
struct Checker {
    Transaction &tx;
    std::vector<std::string> problems;
    std::set<std::uint32_t> globalFree;
    bool haveGlobal = false;

    void problem(const std::string &s) { problems.push_back(s); }

    void loadGlobalMap()
    {
        // Failures here are silent: the check then runs without the global map or without its
        // reach test.
        try {
            const auto &p1 = tx.page(1);
            // When page 1 does not start with 0x01, no global map is loaded and haveGlobal stays
            // false, so map() skips its free-page test.
            if (p1[0] != 0x01) return;
            const auto pages = readUsageMap(tx, RowId{1, 0});
            globalFree.insert(pages.begin(), pages.end());
            haveGlobal = true;
            // Pages the inline window does not reach count as free to other programs.
            std::uint32_t start, end;
            rowBounds(tx.layout(), p1, 0, start, end);
            // The row is taken as a start page in the u32 after its first byte, with each byte
            // after the first five counting for eight pages; a 21-byte row starting at page 0
            // reaches page 128, so a 200-page file is reported.
            if (end - start > 5 && p1[start] == 0x00) {
                const std::uint64_t reach = util::u32(p1.data() + start + 1) + 8ull * (end - start - 5);
                if (reach < tx.pageCount())
                    problem("global page map covers pages below " + std::to_string(reach) + " of " +
                            std::to_string(tx.pageCount()));
            }
        } catch (const Error &) {
        }
    }

    // Returns a usage map's pages below the page count and reports any the global map marks free;
    // an unreadable map is reported and yields an empty list, so callers check nothing for it.
    std::vector<std::uint32_t> map(const std::string &what, RowId at)
    {
        try {
            auto pages = readUsageMap(tx, at);
            for (std::uint32_t p : pages) {
                if (p >= tx.pageCount()) {
                    // Maps may list pages past the end that were never written.
                    continue;
                }
                if (haveGlobal && globalFree.count(p)) problem(what + ": page " + std::to_string(p) + " is marked free in the global map");
            }
            // Callers get only pages that exist, so they can read each returned page.
            pages.erase(std::remove_if(pages.begin(), pages.end(), [&](std::uint32_t p) { return p >= tx.pageCount(); }), pages.end());
            return pages;
        } catch (const Error &e) {
            problem(what + ": unreadable usage map (" + e.what() + ")");
            return {};
        }
    }

    void checkTable(const CatalogEntry &e)
    {
        const std::string name = "table " + e.name;
        TableDef t;
        try {
            t = readTableDef(tx, e.tdefPage);
        } catch (const Error &err) {
            problem(name + ": unreadable definition (" + err.what() + ")");
            return;
        }
        const Layout &l = tx.layout();
        // Owned pages must be data pages (type byte 0x01) whose u32 at offset 4 names this table's
        // definition page.
        const auto owned = map(name + " owned pages", t.ownedMap);
        const std::set<std::uint32_t> ownedSet(owned.begin(), owned.end());
        for (std::uint32_t p : owned) {
            const auto &pg = tx.page(p);
            if (pg[0] != 0x01 || util::u32(pg.data() + 4) != t.tdefPage)
                problem(name + ": page " + std::to_string(p) + " in its map is not one of its data pages");
        }
        // A zero free-map page means the table has none, so nothing is read.
        if (t.freeMap.page) {
            for (std::uint32_t p : map(name + " free-space map", t.freeMap))
                if (!ownedSet.count(p)) problem(name + ": page " + std::to_string(p) + " has free space but is not the table's");
        }

        // Rows.
        std::uint32_t live = 0;
        // Slots flagged as moved bodies are only collected; they are decoded through the header
        // rows that redirect to them, and unreferenced ones are reported after the loop.
        std::map<std::uint32_t, std::set<std::uint8_t>> bodies;       // 0x8000-only slots
        std::map<std::uint32_t, std::set<std::uint8_t>> referenced;    // targets of redirects
        std::vector<std::pair<RowId, std::vector<Value>>> rows;
        for (std::uint32_t p : owned) {
            const auto &pg = tx.page(p);
            // Pages already reported as foreign are skipped so their rows are not counted as this
            // table's.
            if (pg[0] != 0x01 || util::u32(pg.data() + 4) != t.tdefPage) continue;
            const std::uint16_t count = rowCount(l, pg);
            for (std::uint32_t s = 0; s < count; ++s) {
                std::uint32_t a, b;
                try {
                    rowBounds(l, pg, s, a, b);
                } catch (const Error &) {
                    problem(name + ": page " + std::to_string(p) + " slot " + std::to_string(s) + " has bad bounds");
                    continue;
                }
                const std::uint16_t f = slotFlags(l, pg, s);
                // The deleted test requires every bit of kRowDeleted, not just one of them.
                if ((f & kRowDeleted) == kRowDeleted) continue;
                if (f & kRowMovedBody) { bodies[p].insert(static_cast<std::uint8_t>(s)); continue; }
                const RowId header{p, static_cast<std::uint8_t>(s)};
                RowId body = header;
                try {
                    // locateRow follows a header's redirect to the slot holding the row body;
                    // false means the redirect ended without one.
                    if (!locateRow(tx, t, header, body)) {
                        problem(name + ": redirect at page " + std::to_string(p) + " slot " + std::to_string(s) + " leads nowhere");
                        continue;
                    }
                    if (!(body == header)) referenced[body.page].insert(body.row);
                    const auto &bp = tx.page(body.page);
                    std::uint32_t ba, bb;
                    rowBounds(l, bp, body.row, ba, bb);
                    const RawRow raw = splitRow(l, t, bp.data() + ba, bb - ba);
                    std::vector<Value> vals;
                    for (std::size_t i = 0; i < t.columns.size(); ++i) {
                        const ColumnDef &c = t.columns[i];
                        if (c.isLong() && raw.present[i]) checkLongValue(name, t, c, raw.bytes[i]);
                        vals.push_back(decodeValue(tx, c, raw.present[i], raw.bytes[i]));
                    }
                    // Rows are keyed by their header slot, not the body slot, so index entries are
                    // expected to point at the header.
                    rows.emplace_back(header, std::move(vals));
                    ++live;
                } catch (const Error &err) {
                    problem(name + ": row at page " + std::to_string(p) + " slot " + std::to_string(s) + " unreadable (" + err.what() + ")");
                }
            }
        }
        // A body slot is reported when no redirect on any page led to it.
        for (const auto &[p, slots] : bodies)
            for (std::uint8_t s : slots)
                if (!referenced[p].count(s))
                    problem(name + ": page " + std::to_string(p) + " slot " + std::to_string(s) +
                            " holds the body of a moved row that nothing points to (other readers show it as a row)");
        // Access does not keep its own tables' row counts up to date.
        if (live != t.rowCount && !e.system)
            problem(name + ": row count says " + std::to_string(t.rowCount) + ", live rows are " + std::to_string(live));

        // Indexes are checked against the rows decoded above; a row that failed to decode is
        // absent, so an index entry for it shows up as extra.
        for (const auto &ix : t.indexes) checkIndex(name, t, ix, rows);
    }

    // Reading the whole value first turns any break in its chain into a reported problem; only
    // columns with an owned long-value map get the page checks below.
    void checkLongValue(const std::string &name, const TableDef &t, const ColumnDef &c, const Raw &field)
    {
        (void)t;
        try {
            readLongValue(tx, field);
            if (!c.lvOwned.page) return;
            const auto rowsOf = longValueRows(tx, field);
            if (rowsOf.empty()) return;
            const auto pages = readUsageMap(tx, c.lvOwned);
            for (const RowId &r : rowsOf) {
                const auto &p = tx.page(r.page);
                // Each row holding part of the value must sit on a page of type 0x01 tagged "LVAL"
                // at offset 4 and must not be marked deleted.
                if (p[0] != 0x01 || std::memcmp(p.data() + 4, "LVAL", 4) != 0)
                    problem(name + " column " + c.name + ": long value on page " + std::to_string(r.page) + ", not a long-value page");
                else if ((slotFlags(tx.layout(), p, r.row) & kRowDeleted) == kRowDeleted)
                    problem(name + " column " + c.name + ": long value row on page " + std::to_string(r.page) + " is marked deleted");
                (void)pages;
            }
        } catch (const Error &e) {
            problem(name + " column " + c.name + ": unreadable long value (" + e.what() + ")");
        }
    }

    void checkIndex(const std::string &tname, const TableDef &t, const RealIndexDef &ix,
                    const std::vector<std::pair<RowId, std::vector<Value>>> &rows)
    {
        const Layout &l = tx.layout();
        // Problems are labelled with the index's first name, or "?" when it has none.
        const std::string name = tname + " index " + (ix.names.empty() ? "?" : ix.names.front());
        // Shape of the tree.
        std::vector<index::Entry> entries;
        std::set<std::uint32_t> treePages;
        try {
            // A tree that loops or goes too deep throws from walk, which ends the check of this
            // index with one problem line.
            walk(name, ix.rootPage, 0, entries, treePages, nullptr);
        } catch (const Error &e) {
            problem(name + ": unreadable tree (" + e.what() + ")");
            return;
        }
        // Only tree pages are compared with the map; map pages outside the tree are not reported.
        if (ix.usageMap.page) {
            const auto pages = map(name + " map", ix.usageMap);
            const std::set<std::uint32_t> inMap(pages.begin(), pages.end());
            for (std::uint32_t p : treePages)
                if (!inMap.count(p)) problem(name + ": page " + std::to_string(p) + " of the tree is not in its map");
        }
        // Entries must strictly increase across the leaves, so two equal entries are reported too.
        for (std::size_t i = 1; i < entries.size(); ++i)
            if (index::compareEntries(entries[i - 1], entries[i]) >= 0)
                problem(name + ": entries out of order at position " + std::to_string(i));

        // Entries against rows.
        bool encodable = true;
        // If any key column's type cannot be encoded, keys cannot be rebuilt from rows and the
        // comparison with rows is skipped.
        for (const auto &k : ix.keys)
            if (!index::keyTypeSupported(t.columns[static_cast<std::size_t>(t.position(k.column))].type)) encodable = false;
        if (!encodable) return;
        // Multisets of (key, page, row); set_difference on these sorted ranges counts duplicates,
        // so a row indexed twice yields one extra entry.
        std::multiset<std::tuple<std::vector<std::uint8_t>, std::uint32_t, std::uint8_t>> want, have;
        for (const auto &e : entries) have.insert({e.key, e.page, e.row});
        for (const auto &[id, vals] : rows) {
            std::vector<std::uint8_t> key;
            bool allNull = true;
            try {
                for (const auto &k : ix.keys) {
                    const std::size_t pos = static_cast<std::size_t>(t.position(k.column));
                    const ColumnDef &c = t.columns[pos];
                    // A Boolean key column never counts as null, so an index containing one never
                    // skips rows for ignoreNulls.
                    allNull = allNull && c.type != ColumnType::Boolean && isNull(vals[pos]);
                    // Text keys use the sort order of the file's format, so rebuilt keys can be
                    // compared byte for byte with stored ones.
                    index::KeyColumn kc{c.type, k.ascending,
                                        l.jet3() ? index::TextOrder::Jet3General97 : index::TextOrder::Jet4GeneralLegacy,
                                        c.scale};
                    index::appendKeyPart(kc, vals[pos], key);
                }
            } catch (const Error &) {
                continue;
            }
            if (allNull && ix.ignoreNulls()) continue;
            want.insert({key, id.page, id.row});
        }
        std::vector<std::tuple<std::vector<std::uint8_t>, std::uint32_t, std::uint8_t>> missing, extra;
        std::set_difference(want.begin(), want.end(), have.begin(), have.end(), std::back_inserter(missing));
        std::set_difference(have.begin(), have.end(), want.begin(), want.end(), std::back_inserter(extra));
        for (const auto &m : missing)
            problem(name + ": row at page " + std::to_string(std::get<1>(m)) + " slot " + std::to_string(std::get<2>(m)) + " has no entry");
        for (const auto &x : extra)
            problem(name + ": entry for page " + std::to_string(std::get<1>(x)) + " slot " + std::to_string(std::get<2>(x)) +
                    " does not match a live row with that key");
        // Adjacent entries with equal keys break uniqueness, except keys that are empty or start
        // with 0x00 or 0xFF.
        if (ix.unique())
            for (std::size_t i = 1; i < entries.size(); ++i)
                if (entries[i].key == entries[i - 1].key && entries[i].key.size() > 0 && entries[i].key[0] != 0x00 && entries[i].key[0] != 0xFF)
                    problem(name + ": duplicate key in a unique index");
    }

    // Visits a subtree; returns its last entry through `last`.
    void walk(const std::string &name, std::uint32_t page, int depth, std::vector<index::Entry> &out,
              std::set<std::uint32_t> &pages, index::Entry *last)
    {
        // Depth over 32 or a page reached twice throws, which checkIndex reports as an unreadable
        // tree.
        if (depth > 32) util::corrupt("index tree too deep");
        if (!pages.insert(page).second) util::corrupt("index page " + std::to_string(page) + " reached twice");
        const index::NodePage ip = index::decodeIndexPage(tx.layout(), tx.page(page));
        // A leaf's entries go to out in page order, and through last the caller learns the leaf's
        // final entry.
        if (ip.leaf) {
            out.insert(out.end(), ip.entries.begin(), ip.entries.end());
            if (last && !ip.entries.empty()) *last = ip.entries.back();
            return;
        }
        // Each node entry must copy the last entry of the subtree it leads to (equal key by
        // compareKeys, same page and row); an empty subtree is reported instead, since sub then
        // holds nothing.
        for (const auto &e : ip.entries) {
            index::Entry sub;
            const std::size_t before = out.size();
            walk(name, e.child, depth + 1, out, pages, &sub);
            if (out.size() == before) problem(name + ": empty subtree under page " + std::to_string(page));
            else if (index::compareKeys(sub.key, e.key) != 0 || sub.page != e.page || sub.row != e.row)
                problem(name + ": node page " + std::to_string(page) + " does not copy the last entry of child " + std::to_string(e.child));
            if (last) *last = e;
        }
        // The tail child is walked after the entries with the caller's last, so a subtree's final
        // entry comes from its tail when there is one.
        if (ip.tail) walk(name, ip.tail, depth + 1, out, pages, last);
    }
};

} // namespace

std::vector<std::string> checkDatabase(page::Pager &pager, const std::string &path)
{
    Transaction tx(pager, path);
    // loadGlobalMap must run before any table is checked, since map() consults globalFree.
    Checker c{tx, {}, {}, false};
    c.loadGlobalMap();
    std::vector<CatalogEntry> tables;
    try {
        // When the catalog cannot be listed, that one problem is returned and no table is checked.
        tables = listTables(tx);
    } catch (const Error &e) {
        c.problem(std::string("catalog unreadable: ") + e.what());
        return c.problems;
    }
    for (const auto &t : tables) c.checkTable(t);
    return c.problems;
}

} // namespace jet::check
