// Index reads must find exactly the rows a table scan finds.
#include <gtest/gtest.h>

#include <set>

#include "db/database_impl.h"
#include "index/btree_reader.h"
#include "index/index_lookup.h"
#include "row/row_layout.h"
#include "row/table_scan.h"
#include "test_util.h"
#include "value/text.h"

using namespace jet;

namespace {

// For every text column some index leads with, every distinct value in the
// table (and a case-changed copy) is looked up; the rows must equal those a
// scan finds by Access equality.
void checkFile(const std::string &rel, int &lookups)
{
    // The database is opened from an in-memory copy of the fixture bytes, so the file on disk is
    // only read.
    auto db = db::openDatabase(io::makeMemoryFile(test::readFile(test::fixture(rel))), rel,
                               OpenMode::ReadOnly);
    for (const auto &name : db->tableNames(false)) {
        auto def = db->definition(db->entry(name));
        for (std::size_t col = 0; col < def->columns.size(); ++col) {
            const auto &c = def->columns[col];
            if (c.column.type != ColumnType::Text)
                continue;
            // A column qualifies only when some real index has it as its first key column. These
            // are the only columns lookupText is checked against here.
            bool indexed = false;
            for (const auto &ri : def->realIndexes)
                indexed = indexed || (!ri.keys.empty() && ri.keys[0].columnNumber == c.column.number);
            if (!indexed)
                continue;
            // value (folded) -> bookmarks, from a scan
            std::map<std::string, std::vector<Bookmark>> byValue;
            // Keeps one original spelling for each folded value, the last one met in scan order.
            // It supplies the unfolded probe.
            std::map<std::string, std::string> sample;
            row::TableScan scan(db->pager(), *def);
            while (scan.next()) {
                auto fields = row::parseRow(scan.row(), *def, db->format());
                Value v = row::decodeField(c, fields[col], db->format(), db->textCodePage(), db->pager());
                // Fields that do not decode to a string, such as nulls, are left out of byValue,
                // so they are never probed.
                if (auto s = std::get_if<std::string>(&v)) {
                    byValue[value::foldCase(*s)].push_back(scan.bookmark());
                    sample[value::foldCase(*s)] = *s;
                }
            }
            for (auto &[folded, rows] : byValue) {
                // Each value is probed twice, once as stored and once folded. Both probes must
                // return the same rows, so the lookup has to match without regard to case.
                for (const std::string &probe : {sample[folded], value::foldCase(sample[folded])}) {
                    SCOPED_TRACE(rel + " " + name + "." + c.column.name + " = " + probe);
                    auto found = index::lookupText(db->pager(), *def, static_cast<int>(col), probe);
                    ASSERT_TRUE(found.has_value());
                    // The key ignores trailing blanks: keep only exact matches.
                    std::vector<Bookmark> exact;
                    // Each candidate bookmark is read back and kept only if its folded value
                    // equals the probed one. This drops rows the index returned only because the
                    // key ignores trailing blanks.
                    for (Bookmark b : *found) {
                        auto r = db->read(name, b);
                        if (auto s = std::get_if<std::string>(&r[col]); s && value::foldCase(*s) == folded)
                            exact.push_back(b);
                    }
                    // Only the scan's list is sorted. The comparison therefore also requires
                    // lookupText to return its bookmarks in ascending order.
                    std::sort(rows.begin(), rows.end());
                    EXPECT_EQ(exact, rows);
                    ++lookups;
                }
            }
        }
    }
}

} // namespace

// Lookups are counted across all the listed fixtures. The floor of 200 stops the test from passing
// when few indexed text columns are found.
TEST(IndexLookup, FindsTheRowsAScanFindsInEveryFixture)
{
    int lookups = 0;
    for (const char *rel : {"orvane/plain/orvane2001v3.mdb", "orvane/plain/orvane2001v3b.mdb",
                            "orvane/plain-v2003/orvane2001v3.mdb", "real/testV1997.mdb",
                            "real/compIndexTestV1997.mdb", "real/nwind.mdb",
                            "real/indexTestV2000.mdb", "real/testIndexPropertiesV2000.mdb",
                            "real/testUnicodeCompV2003.mdb"})
        checkFile(rel, lookups);
    EXPECT_GT(lookups, 200);
}

TEST(IndexLookup, MissingValueFindsNothing)
{
    auto db = db::openDatabase(
        io::makeMemoryFile(test::readFile(test::fixture("orvane/plain/orvane2001v3.mdb"))), "",
        OpenMode::ReadOnly);
    auto def = db->definition(db->entry("orvane2001"));
    int col = def->info("orvane2001", false).columnIndex("client");
    // A value absent from the table must still give an engaged optional, holding no bookmarks.
    auto found = index::lookupText(db->pager(), *def, col, "Nobody at all");
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->empty());
}

TEST(IndexLookup, QueriesUseAnIndexOnlyWhereOneLeadsWithTheField)
{
    auto db = db::openDatabase(
        io::makeMemoryFile(test::readFile(test::fixture("orvane/plain/orvane2001v3.mdb"))), "",
        OpenMode::ReadOnly);
    auto def = db->definition(db->entry("orvane2001"));
    struct Case { const char *sql; bool indexed; };
    // By these expectations, an index is used only for an equality against a text literal on a
    // column some index leads with. materiel alone gets none, but adding numserieretour does. IS
    // NULL and the numeric comparison on id get none.
    for (Case c : {Case{"SELECT * FROM orvane2001 WHERE client = 'x'", true},
                   Case{"SELECT * FROM orvane2001 WHERE materiel = 'x'", false},
                   Case{"SELECT * FROM orvane2001 WHERE materiel = 'x' AND numserieretour = 'y'", true},
                   Case{"SELECT * FROM orvane2001 WHERE client IS NULL", false},
                   Case{"SELECT * FROM orvane2001 WHERE id = 3", false}}) {
        SCOPED_TRACE(c.sql);
        sql::Filter filter(sql::parseSelect(c.sql), *def);
        // candidatesFor returning no value means the filter falls back to a scan.
        EXPECT_EQ(index::candidatesFor(db->pager(), *def, filter, db->textCodePage()).has_value(), c.indexed);
    }
}
