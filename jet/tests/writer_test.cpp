/*
 * Exercises the write path on scratch copies of Jet 3 and Jet 4 fixtures: refused writes, default
 * and autonumber filling, rows that move as they grow, column patches that force refusals,
 * locking, injected disk faults, SQL statements, name matching, number literals and usage-map
 * growth. Each test makes a Copy, opens it through Database or goes straight to write::Writer or
 * write::Transaction, and writes. It then closes the database before comparing bytes or running
 * the checker, so both see what was committed. Patches to a table definition go through their own
 * Pager and Transaction and are committed before the Database opens the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "check/check.h"
#include "db/database_impl.h"
#include "io/file.h"
#include "jet/jet.h"
#include "journal/faulty_file.h"
#include "journal/journal.h"
#include "journal/locking.h"
#include "util/bytes.h"
#include "write/data_page.h"
#include "write/table_def.h"
#include "write/transaction.h"
#include "write/usage_map.h"
#include "write/writer.h"

#include "test_util.h"

namespace fs = std::filesystem;
using namespace jet;

namespace {

// A scratch copy of a fixture.
class Copy : public test::FixtureCopy {
public:
    // The fixture name and the "jet-writer" tag go to FixtureCopy, which supplies the path() and
    // bytes() used throughout the tests.
    explicit Copy(const std::string &fixture) : FixtureCopy(fixture, "jet-writer") {}
    std::vector<std::string> problems() const
    {
        // Opens the copy read-only through its own pager and runs the structural checker. An empty
        // result means no problem was found, so callers reset their Database first.
        page::Pager pager(io::openPosixFile(path(), false));
        return check::checkDatabase(pager, path());
    }
};

// The tests choose table and column names by which of these two fixtures they open: Table1/B for
// the Jet 3 file, tablep and its columns for the Jet 4 file.
const char *kJet3 = "real/testV1997.mdb";
const char *kJet4 = "orvane/plain/orvane2001v3.mdb";

// Returns "?" for any non-text Value, so a wrong type fails the string comparison with a visible
// marker instead of throwing std::bad_variant_access.
std::string text(const Value &v) { return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "?"; }

} // namespace

// Every refusal is a clear error code and leaves the file byte for byte as it was.
TEST(Writer, RefusalsLeaveTheFileUnchanged)
{
    struct Case {
        const char *fixture;
        const char *table;
        FieldValues values;
        ErrorCode code;
    };
    // Sixty characters, which the TooLong case below expects to be more than column A can hold.
    const std::string longText(60, 'x');
    const Case cases[] = {
        {kJet3, "Table1", {{"A", "x"}, {"B", ""}}, ErrorCode::ZeroLength},
        {kJet3, "Table1", {{"B", "no key"}}, ErrorCode::Required},
        {kJet3, "Table1", {{"A", "ABCDEFG"}}, ErrorCode::DuplicateKey},   // case-folded primary key
        {kJet3, "Table1", {{"A", "q"}, {"C", "300"}}, ErrorCode::Conversion},
        {kJet3, "Table1", {{"A", longText}}, ErrorCode::TooLong},
        {kJet3, "Table1", {{"A", "Ωmega"}}, ErrorCode::Conversion},      // not in the code page
        {kJet3, "Table1", {{"A", "q"}, {"G", "31/02/2001"}}, ErrorCode::Conversion},
        {kJet4, "tablep", {{"id", "1"}}, ErrorCode::DuplicateKey},
        {kJet4, "tablep", {{"nomauteurp", std::string(51, 'a')}}, ErrorCode::TooLong},
        {kJet4, "tablep", {{"nosuch", "x"}}, ErrorCode::NoSuchColumn},
        {kJet4, "nosuch", {{"id", "1"}}, ErrorCode::NoSuchTable},
    };
    for (const auto &c : cases) {
        // Each case gets a fresh copy, so one refusal cannot disturb the next.
        Copy copy(c.fixture);
        // The snapshot is taken before the read-write open, so opening the file must leave no
        // trace either.
        const auto before = copy.bytes();
        auto db = Database::open(copy.path(), OpenMode::ReadWrite);
        try {
            db->insert(c.table, c.values);
            // Reached only if insert returned normally, which counts as a failure.
            ADD_FAILURE() << c.table << ": insert accepted";
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), c.code) << c.table << ": " << e.what();
        }
        // Closing first makes the byte comparison cover everything the database might flush. A
        // leftover journal file would mean the refused write got as far as journaling.
        db.reset();
        EXPECT_EQ(copy.bytes(), before) << c.table;
        EXPECT_FALSE(fs::exists(journal::journalPathFor(copy.path())));
    }
}

TEST(Writer, InsertFillsDefaultsAndAutonumbers)
{
    {
        Copy copy(kJet3);
        auto db = Database::open(copy.path(), OpenMode::ReadWrite);
        const Bookmark b = db->insert("Table1", {{"A", "nouveau"}, {"B", "Zoé"}});
        const Row r = db->read("Table1", b);
        // Only A and B are given, so every other column must come from its default or stay null.
        EXPECT_EQ(text(r[0]), "nouveau");
        EXPECT_EQ(text(r[1]), "Zoé");
        for (int i : {2, 3, 4}) EXPECT_EQ(r[i], Value(std::int64_t{0})) << i;  // literal default "0"
        EXPECT_EQ(r[5], Value(0.0));
        EXPECT_TRUE(isNull(r[6]));  // no default
        EXPECT_EQ(r[8], Value(false));
        // One insert brings the table definition's row count to 3, so the test expects the fixture
        // to hold two rows already.
        EXPECT_EQ(db->table("Table1").rowCount, 3u);
        db.reset();
        EXPECT_TRUE(copy.problems().empty());
    }
    {
        Copy copy(kJet4);
        auto db = Database::open(copy.path(), OpenMode::ReadWrite);
        const Bookmark a = db->insert("tablep", {{"emetteurp", "sylvie"}});
        const Bookmark b = db->insert("tablep", {{"emetteurp", "marc"}});
        // The autonumber column continues from the fixture's counter: 25, then 26. After 26 is
        // removed the next insert still gets 27.
        EXPECT_EQ(db->read("tablep", a)[0], Value(std::int64_t{25}));
        EXPECT_EQ(db->read("tablep", b)[0], Value(std::int64_t{26}));
        db->remove("tablep", b);
        const Bookmark c = db->insert("tablep", {{"emetteurp", "karim"}});
        EXPECT_EQ(db->read("tablep", c)[0], Value(std::int64_t{27}));  // numbers are not reused
        // A bookmark of a removed row no longer reads.
        EXPECT_THROW(db->read("tablep", b), Error);
        db.reset();
        EXPECT_TRUE(copy.problems().empty());
    }
}

// A row that grows past its slot moves; the old body of a row moved twice,
// and the body of a moved row that is deleted, must not stay visible to
// readers that take bodies for rows.
TEST(Writer, RowsThatGrowMoveWithoutLeavingStaleBodies)
{
    // The same growth sequence runs once per file format.
    for (const char *fixture : {kJet3, kJet4}) {
        Copy copy(fixture);
        const bool jet3 = std::string(fixture) == kJet3;
        const std::string table = jet3 ? "Table1" : "tablep";
        const std::string col = jet3 ? "B" : "materielp";
        auto db = Database::open(copy.path(), OpenMode::ReadWrite);
        const Bookmark b = db->insert(table, jet3 ? FieldValues{{"A", "k"}, {"B", "s"}} : FieldValues{{"materielp", "s"}});
        for (int size : {20, 45, 90, 30, 100}) {
            // Lengths go up, down and up again, so the row moves more than once and also shrinks.
            // For example, size 90 gives 45 characters in Jet 3 and 270 in Jet 4.
            const std::string v(static_cast<std::size_t>(jet3 ? size / 2 : size * 3), 'g');
            db->update(table, b, {{col, v}});
            EXPECT_EQ(text(db->read(table, b)[static_cast<std::size_t>(db->table(table).columnIndex(col))]), v);
            // Closing and checking after every single update catches a stale body left by any one
            // move. The database is then reopened for the next size.
            db.reset();
            const auto problems = copy.problems();
            EXPECT_TRUE(problems.empty()) << fixture << " " << size << ": " << (problems.empty() ? "" : problems.front());
            db = Database::open(copy.path(), OpenMode::ReadWrite);
        }
        // Deleting the row after its moves checks that no body of a moved, deleted row remains.
        db->remove(table, b);
        db.reset();
        EXPECT_TRUE(copy.problems().empty()) << fixture;
    }
}

// Access never makes a fixed-length TEXT column, but other writers do: here
// Table1.E (a 4-byte LONG) is turned into a fixed TEXT(4) column.
TEST(Writer, FixedLengthTextRefusesEmptyText)
{
    Copy copy(kJet3);
    {
        // The pager is opened writable (true) below the Database layer so the table definition can
        // be patched directly.
        page::Pager pager(io::openPosixFile(copy.path(), true));
        write::Transaction tx(pager, copy.path());
        auto t = write::readTableDef(tx, write::findTable(tx, "Table1").tdefPage);
        const auto *c = t.column("E");
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->fixed());
        ASSERT_EQ(c->length, 4u);
        // Only the type byte at the column's entry changes. The fixed flag and the length of 4
        // stay, which turns E into a fixed TEXT(4).
        tx.edit(t.tdefPage)[c->entryAt] = static_cast<std::uint8_t>(ColumnType::Text);
        // The patch is committed before the Database opens the file, so the database reads the
        // patched definition.
        tx.commit(true);
    }
    auto db = Database::open(copy.path(), OpenMode::ReadWrite);
    // The snapshot is taken after opening, so it covers only what the refused statements might
    // change.
    const auto before = copy.bytes();
    for (const char *sql : {"INSERT INTO Table1 (A, B, E) VALUES ('new', 'b', '')",
                            "UPDATE Table1 SET E = ''"}) {
        try {
            db->execute(sql);
            ADD_FAILURE() << sql << ": accepted";
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), ErrorCode::ZeroLength) << sql << ": " << e.what();
        }
        EXPECT_EQ(copy.bytes(), before) << sql;
    }
    // Four characters fill the fixed column exactly and are accepted.
    db->execute("INSERT INTO Table1 (A, B, E) VALUES ('new', 'b', 'wxyz')");
    auto rs = db->query("SELECT * FROM Table1 WHERE A = 'new'");
    ASSERT_FALSE(rs->empty());
    EXPECT_EQ(text(rs->current()[4]), "wxyz");  // column E
}

TEST(Writer, UnknownSortOrderRefusesEveryWrite)
{
    Copy copy(kJet4);
    {
        // Give the indexed text column another sort order (German phone book).
        page::Pager pager(io::openPosixFile(copy.path(), true));
        write::Transaction tx(pager, copy.path());
        auto e = write::findTable(tx, "tablep");
        auto t = write::readTableDef(tx, e.tdefPage);
        const auto *c = t.column("numseriepret");
        ASSERT_NE(c, nullptr);
        // Guards the two-byte write at entryAt + 11 so that it stays inside the 4096-byte page.
        ASSERT_LT(c->entryAt + 13, 4096u);
        util::put16(tx.edit(t.tdefPage).data() + c->entryAt + 11, 0x0407);
        tx.commit(true);
    }
    // The snapshot is taken after the patch commit and before opening, so neither open, the
    // refused insert nor the refused remove may change the file.
    const auto before = copy.bytes();
    auto db = Database::open(copy.path(), OpenMode::ReadWrite);
    try {
        db->insert("tablep", {{"emetteurp", "x"}});
        ADD_FAILURE() << "insert accepted";
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), ErrorCode::IndexUnsupported);
    }
    // A remove of the table's first row must also throw, because every write to this table is
    // refused, not only inserts.
    EXPECT_THROW(db->remove("tablep", db->query("tablep")->bookmark()), Error);
    db.reset();
    EXPECT_EQ(copy.bytes(), before);
}

TEST(Writer, ReadOnlyAndBusyAreClearErrors)
{
    Copy copy(kJet4);
    const auto before = copy.bytes();
    {
        // A database opened ReadOnly refuses the insert with ReadOnly rather than trying to take a
        // lock.
        auto db = Database::open(copy.path(), OpenMode::ReadOnly);
        try {
            db->insert("tablep", {{"emetteurp", "x"}});
            ADD_FAILURE() << "insert accepted";
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), ErrorCode::ReadOnly);
        }
    }
    {
        // A second writable handle takes an exclusive lock on the byte at journal::kReservedByte
        // before the database opens.
        auto other = io::openPosixFile(copy.path(), true);  // another writer holds the lock
        ASSERT_TRUE(other->tryLock(io::LockKind::Exclusive, journal::kReservedByte, 1));
        auto db = Database::open(copy.path(), OpenMode::ReadWrite);
        // A zero timeout makes the blocked insert fail at once instead of waiting for the lock.
        db->setLockTimeout(0);
        EXPECT_FALSE(db->openTable("tablep")->empty());  // reading goes on meanwhile
        try {
            db->insert("tablep", {{"emetteurp", "x"}});
            ADD_FAILURE() << "insert accepted";
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), ErrorCode::Busy);
            EXPECT_NE(e.text().find("another program is writing"), std::string::npos) << e.text();
        }
        // The refused insert must not have touched the file.
        EXPECT_EQ(copy.bytes(), before);
        other->unlock();
        // Once the other handle unlocks, the same open database can write without being reopened.
        EXPECT_NO_THROW(db->insert("tablep", {{"emetteurp", "x"}}));
    }
    EXPECT_NE(copy.bytes(), before);
    EXPECT_TRUE(copy.problems().empty());
}

// A write that fails part-way (disk error on any write or sync) leaves the
// file as it was, at once or, if the device stays broken, at the next open.
TEST(Writer, FailedWritesAreAllOrNothing)
{
    // Each failure point k (0, 3, … 39) runs twice: with sticky false and with sticky true, which
    // per the header keeps the device broken.
    for (bool sticky : {false, true}) {
        for (int k = 0; k < 40; k += 3) {
            Copy copy(kJet4);
            const auto before = copy.bytes();
            auto plan = std::make_shared<journal::FaultPlan>();
            plan->failWrite = k;
            plan->sticky = sticky;
            // The journal files share the same plan, so a fault can land on a journal write as
            // well as a database write.
            auto files = journal::makeFaultyJournalFiles(plan);
            bool failed = false;
            {
                page::Pager pager(journal::makeFaultyFile(io::openPosixFile(copy.path(), true), plan));
                // The Writer is driven directly so that its pager and journal files are the faulty
                // ones.
                write::Writer w(pager, copy.path());
                w.setJournalFiles(*files);
                try {
                    // Long memo values: long-value pages, data page, index, maps, definition.
                    w.insert("tablep", {{"clientp", std::string(9000, 'c')}, {"numseriepret", "SN-9"}});
                } catch (const Error &e) {
                    failed = true;
                    EXPECT_EQ(e.code(), ErrorCode::Io);
                }
            }
            auto db = Database::open(copy.path(), OpenMode::ReadWrite);  // repairs if needed
            db.reset();
            // When k lies beyond the writes this insert makes, nothing fails and the file must
            // have changed.
            if (failed) EXPECT_EQ(copy.bytes(), before) << "k=" << k << " sticky=" << sticky;
            else EXPECT_NE(copy.bytes(), before);
            EXPECT_TRUE(copy.problems().empty());
        }
    }
}

TEST(Writer, StatementsChangeRowsAtomically)
{
    Copy copy(kJet3);
    auto db = Database::open(copy.path(), OpenMode::ReadWrite);
    // execute returns the number of rows changed.
    EXPECT_EQ(db->execute("INSERT INTO Table3 (a, b) VALUES (1, 'un')"), 1);
    // Covers a bracketed table name and a quote doubled inside a literal.
    EXPECT_EQ(db->execute("INSERT INTO [Table3] (a, b) VALUES (2, 'l''autre')"), 1);
    // Covers lowercase keywords, a NULL value and a trailing semicolon.
    EXPECT_EQ(db->execute("insert into Table3 (a, b) values (3, NULL);"), 1);
    EXPECT_EQ(db->execute("UPDATE Table3 SET b = 'trois' WHERE a = 3"), 1);
    // A WHERE clause that matches nothing yields 0 and is not an error.
    EXPECT_EQ(db->execute("UPDATE Table3 SET b = 'x' WHERE a = 99"), 0);
    const auto before = copy.bytes();
    // The second row would collide with the first: nothing changes at all.
    try {
        // Setting one value on every row of Table1 makes the second row collide with the first,
        // and the whole statement is refused.
        db->execute("UPDATE Table1 SET A = 'même'");
        ADD_FAILURE() << "update accepted";
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), ErrorCode::DuplicateKey);
    }
    EXPECT_EQ(copy.bytes(), before);
    // 'UN' matches the stored 'un'.
    EXPECT_EQ(db->execute("DELETE FROM Table3 WHERE b = 'UN'"), 1);  // text compares without case
    EXPECT_EQ(db->execute("DELETE FROM Table3 WHERE a = 2 AND b = 'l''autre'"), 1);
    auto rs = db->query("SELECT * FROM Table3");
    ASSERT_FALSE(rs->empty());
    EXPECT_EQ(text(rs->current()[1]), "trois");
    // The bad statements are, in order: more values than columns, UPDATE without SET, DELETE
    // without FROM, and an unquoted word as a value.
    for (const char *bad : {"INSERT INTO Table3 (a) VALUES (1, 2)", "UPDATE Table3 b = 1", "DELETE Table3",
                            "INSERT INTO Table3 (a) VALUES (x)"}) {
        try {
            db->execute(bad);
            ADD_FAILURE() << bad;
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), ErrorCode::Syntax) << bad;
        }
    }
    db.reset();
    EXPECT_TRUE(copy.problems().empty());
}

// The writer finds tables and columns by the same rule as the reader: case
// folded, accented letters included.
TEST(Writer, NamesMatchWithoutCaseIncludingAccentedLetters)
{
    Copy copy("real/nwind.mdb");
    auto db = Database::open(copy.path(), OpenMode::ReadWrite);
    const std::size_t before = db->table("Umsätze").rowCount;
    // The cast reaches the Writer itself, so the name lookup tested is the writer's own and not
    // the SQL layer's.
    auto &w = static_cast<db::DatabaseImpl &>(*db).writer();
    w.insert("UMSÄTZE", {{"SHIPNAME", std::string("Été")}});
    db.reset();
    // Reopens with Database::open's default mode to count the rows after the write.
    db = Database::open(copy.path());
    EXPECT_EQ(db->table("umsätze").rowCount, before + 1);
    auto rs = db->query("SELECT * FROM [UMSÄTZE] WHERE shipname = 'ÉTÉ'");
    ASSERT_FALSE(rs->empty());
    db.reset();
    EXPECT_TRUE(copy.problems().empty());
}

// A number is written the same way wherever it stands: as a value to store
// or as the literal of a condition.
TEST(Writer, NumberLiteralsReadAlikeInValuesAndConditions)
{
    Copy copy(kJet3);
    auto db = Database::open(copy.path(), OpenMode::ReadWrite);
    const struct {
        const char *literal;
        int value;
    } numbers[] = {{"7", 7}, {"+8", 8}, {"-9", -9}, {"1e1", 10}, {"1.1E1", 11}, {"120e-1", 12},
                   {"1.3e+1", 13}, {".14e2", 14}, {"15.", 15}, {"1600E-2", 16}};
    for (const auto &n : numbers) {
        // For example, "+8" gives the key 'n8' (quotes included), which marks the row written from
        // that literal.
        const std::string lit = n.literal, key = "'n" + std::to_string(n.value) + "'";
        EXPECT_EQ(db->execute("INSERT INTO Table1 (A, F) VALUES (" + key + ", " + lit + ")"), 1) << lit;
        EXPECT_EQ(db->execute("UPDATE Table1 SET F = " + lit + " WHERE A = " + key), 1) << lit;
        // This statement finds the row by F alone, so the literal in a condition must equal the
        // double stored from the same literal.
        EXPECT_EQ(db->execute("UPDATE Table1 SET B = 'w' WHERE F = " + lit), 1) << lit;
        auto rs = db->query("SELECT * FROM Table1 WHERE F = " + lit + " AND B = 'w'");
        ASSERT_FALSE(rs->empty()) << lit;
        EXPECT_EQ(text(rs->current()[0]), key.substr(1, key.size() - 2)) << lit;
        // Column 5 is F, read back as a double.
        EXPECT_EQ(std::get<double>(rs->current()[5]), n.value) << lit;
    }
    // Each malformed literal must be a Syntax error in a stored value, in an UPDATE and in a
    // DELETE condition, and must also make the query throw.
    for (const char *bad : {"1e", "1e+", "e5", ".", "1.2.3", "1x", "2_", "+", "1..2", "1e2.5"}) {
        const std::string lit = bad;
        for (const std::string &sql : {"INSERT INTO Table1 (A, F) VALUES ('x', " + lit + ")",
                                       "UPDATE Table1 SET F = " + lit, "DELETE FROM Table1 WHERE F = " + lit}) {
            try {
                db->execute(sql);
                ADD_FAILURE() << sql;
            } catch (const Error &e) {
                EXPECT_EQ(e.code(), ErrorCode::Syntax) << sql;
            }
        }
        EXPECT_THROW(db->query("SELECT * FROM Table1 WHERE F = " + lit), Error) << lit;
    }
    db.reset();
    EXPECT_TRUE(copy.problems().empty());
}

// Access widens the global page map when a file grows; a map that does not
// reach the new pages would let another program take them for free ones.
TEST(Writer, GrowingFileWidensTheGlobalPageMap)
{
    Copy copy(kJet4);
    {
        auto db = Database::open(copy.path(), OpenMode::ReadWrite);
        auto &w = static_cast<db::DatabaseImpl &>(*db).writer();
        // The batch lets the 160 inserts go through the writer without a commit after each, up to
        // commitBatch.
        w.beginBatch(false);
        for (int i = 0; i < 160; ++i)  // long memo values: several pages each
            w.insert("tablep", {{"clientp", std::string(9000, static_cast<char>('a' + i % 26)) + "œ"}});
        w.commitBatch();
    }
    // More than 600 pages of 4096 bytes, so the file has grown far beyond the fixture.
    EXPECT_GT(fs::file_size(copy.path()) / 4096, 600u);
    const auto problems = copy.problems();
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
}

TEST(Writer, LastUsagePagesAreTheTailOfTheWholeMap)
{
    Copy copy(kJet4);
    int inlineMaps = 0, referenceMaps = 0;
    // Checks the table's owned and free maps, the memo column's long-value maps and RowId{1, 0}.
    // For each, lastUsagePages must equal the whole map read backwards and cut to the count.
    const auto agree = [&](const char *when) {
        page::Pager pager(io::openPosixFile(copy.path(), false));
        write::Transaction tx(pager, copy.path());
        const auto t = write::readTableDef(tx, write::findTable(tx, "tablep").tdefPage);
        const auto *memo = t.column("clientp");
        ASSERT_NE(memo, nullptr);
        for (const write::RowId map : {t.ownedMap, t.freeMap, memo->lvOwned, memo->lvFree, write::RowId{1, 0}}) {
            // A zero page means the definition has no such map.
            if (!map.page) continue;
            std::uint32_t a, b;
            write::rowBounds(tx.layout(), tx.page(map.page), map.row, a, b);
            // A map whose first byte is 0x01 is counted as a reference map; any other first byte
            // is counted as inline.
            ++(tx.page(map.page)[a] == 0x01 ? referenceMaps : inlineMaps);
            const auto all = write::readUsageMap(tx, map);
            for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4}, all.size() + 5}) {
                // A count above the map's size is cut to the size. For example, with 10 pages and
                // count 15, the whole map comes back reversed.
                const std::size_t k = std::min(count, all.size());
                // The pages come last first: for all = {5, 9, 12} and count 2, the tail is {12,
                // 9}.
                const std::vector<std::uint32_t> tail(all.rbegin(), all.rbegin() + static_cast<std::ptrdiff_t>(k));
                EXPECT_EQ(write::lastUsagePages(tx, map, count), tail)
                    << when << ": map at page " << map.page << " row " << int(map.row) << ", last " << count;
            }
        }
    };
    agree("as made");
    {
        auto db = Database::open(copy.path(), OpenMode::ReadWrite);
        auto &w = static_cast<db::DatabaseImpl &>(*db).writer();
        w.beginBatch(false);
        for (int i = 0; i < 160; ++i)  // long memo values: several pages each
            w.insert("tablep", {{"clientp", std::string(9000, static_cast<char>('a' + i % 26))}});
        // Many short rows with a 200-character motifp add data pages, so the table's own maps grow
        // as well as the memo maps.
        for (int i = 0; i < 3000; ++i)
            w.insert("tablep", {{"clientp", "court " + std::to_string(i)}, {"motifp", std::string(200, 'm')}});
        w.commitBatch();
    }
    agree("grown");
    // Across both checks, both map forms must have been seen, so both code paths of lastUsagePages
    // are compared.
    EXPECT_GT(inlineMaps, 0);
    EXPECT_GT(referenceMaps, 0);
}
