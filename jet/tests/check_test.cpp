/*
 * Runs the engine's integrity check against fixture databases and against files damaged on
 * purpose. The first test expects no problems from any fixture. The second reads where each chosen
 * table stores its row count, using a write transaction, and closes it. It then patches those
 * counts in the raw file, so that only the user table's mismatch is reported. The third hands the
 * public check a Database subclass that is not the engine's own and expects an Unsupported error
 * rather than a check.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "check/check.h"
#include "io/file.h"
#include "jet/check.h"
#include "page/pager.h"
#include "write/catalog.h"
#include "write/table_def.h"
#include "write/transaction.h"

namespace fs = std::filesystem;

namespace {

// Walks the fixtures tree recursively and keeps only files ending in .mdb.
std::vector<std::string> fixtures()
{
    std::vector<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(std::string(ORVANE_TESTDATA) + "/fixtures"))
        if (e.path().extension() == ".mdb") out.push_back(e.path().string());
    // Directory iteration order is unspecified, so sorting gives the same visiting order and the
    // same failure messages on every run.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(Check, EveryFixtureIsSound)
{
    const auto files = fixtures();
    // A floor on the count keeps the test from passing with nothing checked if the fixtures
    // directory is moved or emptied.
    ASSERT_GE(files.size(), 18u);
    for (const auto &f : files) {
        jet::page::Pager pager(jet::io::openPosixFile(f, false));
        const auto problems = jet::check::checkDatabase(pager, f);
        // Reports the file, how many problems it has and the first one, so a failure names the
        // broken fixture without a rerun.
        EXPECT_TRUE(problems.empty()) << f << ": " << problems.size() << " problems, first: "
                                      << (problems.empty() ? "" : problems.front());
    }
}

// Access leaves the row count of its own tables (MSysACEs, MSysQueries...)
// behind the rows they hold; only a user table's count is held to its rows.
TEST(Check, RowCountIsHeldOnlyForUserTables)
{
    for (const char *fixture : {"real/testV1997.mdb", "real/test2V2000.mdb"}) {
        // The directory name carries the process id, so concurrent test processes do not share the
        // copied file.
        const fs::path dir = fs::temp_directory_path() / ("jet-check-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const std::string path = (dir / "db.mdb").string();
        // Overwriting replaces the copy left by the previous fixture in the loop, because both
        // fixtures use the same db.mdb path.
        fs::copy_file(std::string(ORVANE_TESTDATA) + "/fixtures/" + fixture, path, fs::copy_options::overwrite_existing);
        struct Count {
            std::string table;
            std::uint64_t at;
            std::uint32_t value;
        };
        std::vector<Count> counts;
        std::string user;  // the first user table
        {
            jet::page::Pager pager(jet::io::openPosixFile(path, false));
            jet::write::Transaction tx(pager, path);
            for (const auto &e : jet::write::listTables(tx)) {
                // A system table is skipped unless it is MSysACEs or MSysObjects, and a user table
                // is skipped once one has been kept. For example, with user tables A then B, A is
                // kept and B is skipped, because user is already "A".
                if (e.system ? e.name != "MSysACEs" && e.name != "MSysObjects" : !user.empty()) continue;
                if (!e.system) user = e.name;
                const auto t = jet::write::readTableDef(tx, e.tdefPage);
                // Turns the page-relative offset into a file offset. For example, with a
                // definition on page 3, 4096-byte pages and a row-count field at offset 16, the
                // count sits at byte 3*4096+16 = 12304.
                counts.push_back({e.name, std::uint64_t(e.tdefPage) * tx.pageSize() + t.rowCountAt, t.rowCount});
            }
        }
        // This expects two system tables plus one user table. Fewer would mean a name or the
        // system flag did not match in this fixture.
        ASSERT_EQ(counts.size(), 3u) << fixture;  // two system tables, one user table
        {
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            for (const Count &c : counts) {
                // Raises each stored count by three and writes it back as four little-endian
                // bytes. For example, a count of 5 becomes 8 and is written as 08 00 00 00.
                const std::uint32_t more = c.value + 3;
                const char bytes[4] = {char(more), char(more >> 8), char(more >> 16), char(more >> 24)};
                f.seekp(static_cast<std::streamoff>(c.at));
                f.write(bytes, 4);
            }
        }
        jet::page::Pager pager(jet::io::openPosixFile(path, false));
        const auto problems = jet::check::checkDatabase(pager, path);
        // All three counts are now wrong, yet exactly one problem is expected, because the check
        // compares counts only for user tables.
        ASSERT_EQ(problems.size(), 1u) << fixture << ": " << (problems.empty() ? "" : problems.front());
        // The single problem must name the user table recorded above, not either system table.
        EXPECT_NE(problems[0].find("table " + user + ": row count says"), std::string::npos) << problems[0];
        fs::remove_all(dir);
    }
}

// The public check reads the engine's own pages: a Database of another
// kind (a wrapper) is refused with a code, not taken for one.
TEST(Check, PublicCheckRefusesAForeignDatabase)
{
    // Implements every pure virtual of Database with inert bodies so the object can be built.
    // Nothing in it reads real pages.
    struct Foreign : jet::Database {
        jet::Format format() const override { return jet::Format::Jet4; }
        int codePage() const override { return 1252; }
        std::uint8_t engineByte() const override { return 1; }
        std::string path() const override { return "foreign.mdb"; }
        bool writable() const override { return false; }
        std::vector<std::string> tableNames(bool) const override { return {}; }
        const jet::TableInfo &table(const std::string &) const override { throw jet::Error(jet::ErrorCode::NoSuchTable, "t"); }
        std::unique_ptr<jet::RecordSet> query(const std::string &) override { return nullptr; }
        std::unique_ptr<jet::RecordSet> openTable(const std::string &) override { return nullptr; }
        std::int64_t execute(const std::string &) override { return 0; }
        jet::Bookmark insert(const std::string &, const jet::FieldValues &) override { return {}; }
        void update(const std::string &, jet::Bookmark, const jet::FieldValues &) override {}
        void remove(const std::string &, jet::Bookmark) override {}
        jet::Row read(const std::string &, jet::Bookmark) override { return {}; }
        void setTextConversion(const jet::TextConversion &) override {}
    } foreign;
    // The public checkDatabase must throw for this object. Reaching FAIL means it returned as if
    // it had checked something.
    try {
        jet::checkDatabase(foreign);
        FAIL() << "a foreign database was checked";
    } catch (const jet::Error &e) {
        EXPECT_EQ(e.code(), jet::ErrorCode::Unsupported) << e.what();
    }
}
