// The statements the application sends, their errors, and navigation over
// the result.
#include <gtest/gtest.h>

#include <algorithm>

#include "jet/jet.h"
#include "sql/select.h"
#include "test_util.h"

using namespace jet;

namespace {

// Opens the orvane2001v3.mdb fixture from the named variant directory; these tests use "plain",
// "typed" and "empty", and each call opens a separate Database.
std::unique_ptr<Database> service(const char *variant = "plain")
{
    return Database::open(test::fixture(std::string("orvane/") + variant + "/orvane2001v3.mdb"));
}

// Collects column 0 of every row as an int64, from the first row to eof. Checking empty first
// returns an empty vector without moving the cursor, and moveFirst makes the result independent of
// where earlier navigation left it.
std::vector<std::int64_t> ids(RecordSet &rs)
{
    std::vector<std::int64_t> out;
    if (rs.empty())
        return out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out.push_back(std::get<std::int64_t>(rs.current()[0]));
    return out;
}

// Gives the code of the Error the query throws, or Internal when it throws nothing, so a statement
// that wrongly succeeds fails any test expecting another code.
ErrorCode errorOf(Database &db, const std::string &sql)
{
    try {
        db.query(sql);
    } catch (const Error &e) {
        return e.code();
    }
    return ErrorCode::Internal;
}

} // namespace

TEST(Query, SelectsWhatTheApplicationAsks)
{
    auto db = service();
    struct Case { const char *sql; std::vector<std::int64_t> ids; };
    std::vector<std::int64_t> all;
    for (int i = 1; i <= 24; ++i)
        all.push_back(i);
    // A bare table name, any letter case, brackets, surrounding spaces and a trailing semicolon
    // all select the whole table. Text equality ignores case: 'lc200-0032871' matches ids 3 and
    // 26, and adding AND id = 26 narrows that to one.
    const std::vector<Case> cases = {
        {"SELECT * FROM tablep ", all},
        {"tablep", all},
        {"  TABLEP  ", all},
        {"select * from [TablEP];", all},
        {"SELECT * FROM orvane2001 WHERE client='nobody'", {}},
        {"SELECT * FROM orvane2001 WHERE id = 3", {3}},
        {"SELECT * FROM orvane2001 WHERE numserieretour = 'LC200-0032871'", {3, 26}},
        {"SELECT * FROM orvane2001 WHERE numserieretour = 'lc200-0032871' AND id = 26", {26}},
        {"SELECT * FROM orvane2001 WHERE numserieretour IS NULL", {16}},
        {"SELECT * FROM orvane2001 WHERE naccord IS NULL AND emetteur IS NULL", {8}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        auto rs = db->query(c.sql);
        EXPECT_EQ(ids(*rs), c.ids);
    }
}

TEST(Query, TextEqualityIgnoresCaseAndAgreesWithTheData)
{
    auto db = service();
    // Every row whose client is "L'Atelier du Son", found by scanning.
    std::vector<std::int64_t> want, nulls;
    // The expected ids come from a full scan compared in C++ with exact case, so the queries are
    // checked against the stored data rather than a fixed list.
    auto all = db->query("orvane2001");
    int client = db->table("orvane2001").columnIndex("client");
    int ret = db->table("orvane2001").columnIndex("dateretourclient");
    for (all->moveFirst(); !all->eof(); all->moveNext()) {
        const Row &r = all->current();
        // get_if is null for a non-text value such as a null client, so those rows are skipped
        // instead of throwing.
        if (auto s = std::get_if<std::string>(&r[client]); s && *s == "L'Atelier du Son")
            want.push_back(std::get<std::int64_t>(r[0]));
        if (isNull(r[ret]))
            nulls.push_back(std::get<std::int64_t>(r[0]));
    }
    // An empty expectation would also match a query that wrongly finds nothing, so both lists must
    // be non-empty.
    ASSERT_FALSE(want.empty());
    ASSERT_FALSE(nulls.empty());
    // The doubled quote '' stands for one apostrophe in the literal.
    for (const char *sql : {"SELECT * FROM orvane2001 WHERE client='L''Atelier du Son'",
                            "SELECT * FROM orvane2001 WHERE CLIENT = 'l''atelier DU son'  "}) {
        auto rs = db->query(sql);
        EXPECT_EQ(ids(*rs), want) << sql;
    }
    auto rs = db->query("SELECT * FROM orvane2001 WHERE dateretourclient IS NULL");
    EXPECT_EQ(ids(*rs), nulls);
}

TEST(Query, RefusesWhatItDoesNotUnderstand)
{
    auto db = service();
    struct Case { const char *sql; ErrorCode code; };
    // Column lists, LIKE, ORDER BY, a second statement, an unterminated string, a dangling WHERE
    // and empty text are each expected as Syntax; comparing id to text is Conversion.
    for (Case c : {Case{"SELECT id FROM tablep", ErrorCode::Syntax},
                   Case{"SELECT * FROM tablep WHERE", ErrorCode::Syntax},
                   Case{"SELECT * FROM tablep WHERE clientp = 'x", ErrorCode::Syntax},
                   Case{"SELECT * FROM tablep WHERE clientp LIKE 'x'", ErrorCode::Syntax},
                   Case{"SELECT * FROM tablep ORDER BY id", ErrorCode::Syntax},
                   Case{"SELECT * FROM tablep; DROP TABLE tablep", ErrorCode::Syntax},
                   Case{"", ErrorCode::Syntax},
                   Case{"SELECT * FROM nothere", ErrorCode::NoSuchTable},
                   Case{"nothere", ErrorCode::NoSuchTable},
                   Case{"SELECT * FROM tablep WHERE nofield IS NULL", ErrorCode::NoSuchColumn},
                   Case{"SELECT * FROM tablep WHERE id = 'abc'", ErrorCode::Conversion}}) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(errorOf(*db, c.sql), c.code);
    }
}

TEST(Query, TypedDatesCompareWithIsNull)
{
    // In the "typed" fixture, IS NULL and IS NOT NULL work on date columns, but comparing one to a
    // text literal is a Conversion error.
    auto db = service("typed");
    auto rs = db->query("SELECT * FROM orvane2001 WHERE daterecp IS NOT NULL AND dateretourclient IS NULL");
    EXPECT_FALSE(ids(*rs).empty());
    EXPECT_EQ(errorOf(*db, "SELECT * FROM orvane2001 WHERE daterecp = '12/11/2001'"), ErrorCode::Conversion);
}

TEST(RecordSet, NavigatesAndKeepsBookmarks)
{
    auto db = service();
    auto rs = db->query("SELECT * FROM tablep");
    ASSERT_FALSE(rs->empty());
    // A fresh result is positioned on its first row, id 1.
    EXPECT_FALSE(rs->bof());
    EXPECT_EQ(std::get<std::int64_t>(rs->current()[0]), 1);
    rs->moveNext();
    rs->moveNext();
    // Two moves from id 1 reach id 3, whose bookmark is used later.
    Bookmark third = rs->bookmark();
    rs->moveLast();
    EXPECT_EQ(std::get<std::int64_t>(rs->current()[0]), 24);
    // Stepping past the last row gives eof with no current row; movePrevious from there returns to
    // id 24.
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    EXPECT_THROW(rs->current(), Error);
    rs->movePrevious();
    EXPECT_EQ(std::get<std::int64_t>(rs->current()[0]), 24);
    rs->moveTo(third);
    EXPECT_EQ(std::get<std::int64_t>(rs->current()[0]), 3);
    // Reading by bookmark returns the same row the cursor shows.
    EXPECT_EQ(db->read("tablep", third), rs->current());
    rs->moveFirst();
    // movePrevious from the first row gives bof, not eof, and with no current row bookmark throws.
    rs->movePrevious();
    EXPECT_TRUE(rs->bof());
    EXPECT_FALSE(rs->eof());
    EXPECT_THROW(rs->bookmark(), Error);

    // A bookmark of another table's row is not in this set.
    auto other = db->query("appels");
    // A bookmark from another table's result is rejected, as is reading a bookmark that names no
    // row.
    EXPECT_THROW(rs->moveTo(other->bookmark()), Error);
    EXPECT_THROW(db->read("tablep", Bookmark{999999, 0}), Error);
}

TEST(RecordSet, EmptySetIsBothBofAndEof)
{
    auto db = service("empty");
    auto rs = db->query("SELECT * FROM tablep");
    EXPECT_TRUE(rs->empty());
    EXPECT_TRUE(rs->bof());
    EXPECT_TRUE(rs->eof());
    // On an empty set moveFirst and moveLast do not throw, yet leave no current row.
    rs->moveFirst();
    rs->moveLast();
    EXPECT_THROW(rs->current(), Error);
}

TEST(RecordSet, DeletedCurrentRowLeavesNoCurrentRowAndNextContinues)
{
    auto db = service();
    auto rs = db->query("tablep");
    rs->moveNext();
    Bookmark second = rs->bookmark();
    // Marking the current row deleted leaves no current row but keeps the position: moveNext
    // reaches id 3, and the deleted row's bookmark no longer resolves.
    rs->rowDeleted(second);
    EXPECT_THROW(rs->current(), Error);
    rs->moveNext();
    EXPECT_EQ(std::get<std::int64_t>(rs->current()[0]), 3);
    EXPECT_THROW(rs->moveTo(second), Error);
}

TEST(Database, OpenErrorsAreClear)
{
    struct Case { std::string path; ErrorCode code; };
    // A missing path is NotFound; an existing non-database file is Unsupported; both carry text.
    for (const Case &c : {Case{"/nonexistent.mdb", ErrorCode::NotFound},
                          Case{test::fixture("README.md"), ErrorCode::Unsupported}}) {
        SCOPED_TRACE(c.path);
        try {
            Database::open(c.path);
            FAIL();
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_FALSE(e.text().empty());
        }
    }
}

TEST(Database, TablesAndSchema)
{
    auto db = service();
    EXPECT_EQ(db->format(), Format::Jet4);
    auto names = db->tableNames();
    std::sort(names.begin(), names.end());
    // Names are sorted because the order is not fixed; passing true returns more names than the
    // default list.
    EXPECT_EQ(names, (std::vector<std::string>{"appels", "orvane2001", "tablep"}));
    EXPECT_GT(db->tableNames(true).size(), names.size());
    // Lookup ignores case but the returned name is as stored.
    const TableInfo &t = db->table("ORVANE2001");
    EXPECT_EQ(t.name, "orvane2001");
    EXPECT_TRUE(t.columns[0].autoNumber);
    EXPECT_EQ(t.columns[t.columnIndex("nomauteur")].maxChars(), 50);
    // An insert with no values into tablep throws.
    EXPECT_THROW(db->insert("tablep", {}), Error);
}
