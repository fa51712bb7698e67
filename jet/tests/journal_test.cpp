/*
 * Tests the page journal. commitPages writes page images into the database file, and the journal
 * it keeps lets a later recover or openDatabaseFile roll back a commit that was cut short; write
 * locking and read-only folders are covered too. Each test gets its own directory holding a
 * four-page file of patterned bytes. change() gives the page images a commit writes, and changed()
 * gives the file contents expected after it. The fault tests wrap both the database file and the
 * journal files in one shared FaultPlan, which fails the k-th write or sync either once or from
 * then on. They then reopen the file and check what a reader would see.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "io/file.h"
#include "jet/error.h"
#include "journal/faulty_file.h"
#include "journal/journal.h"
#include "journal/locking.h"

namespace fs = std::filesystem;
using namespace jet;

namespace {

// Page size passed to every commit; the test file and the expected images are laid out in pages of
// this size.
constexpr std::uint32_t kPage = 2048;

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep parallel runs and separate tests out of each
        // other's files.
        dir_ = fs::temp_directory_path() / ("jet-journal-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left over from an earlier run that stopped before TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "db.mdb").string();
        original_.resize(4 * kPage);
        // Each byte depends on its offset and on its page number. For example, offset 0 holds 0
        // and offset 2048 holds (14336 + 1) mod 256 = 1. Every page therefore differs from the
        // others, and a page written to the wrong place changes the file.
        for (size_t i = 0; i < original_.size(); ++i) original_[i] = static_cast<std::uint8_t>(i * 7 + i / kPage);
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char *>(original_.data()), original_.size());
    }
    void TearDown() override
    {
        // Write permission on the folder must come back first, because the read-only-folder test
        // removes it and remove_all could not delete the files otherwise.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    std::vector<std::uint8_t> contents()
    {
        // Opens a fresh handle that cannot write, so each check reads what is on disk rather than
        // going through a handle a test is still using.
        auto f = io::openPosixFile(path_, false);
        return io::readAll(*f);
    }
    // Changes page 1, page 3 and adds pages 4 and 5.
    journal::PageImages change() const
    {
        journal::PageImages p;
        // Pages 4 and 5 lie past the end of the four-page file, so the commit has to grow it. Each
        // page is filled with 0xA0 + n (page 3 is all 0xA3), so a page written to the wrong place
        // shows up.
        for (std::uint32_t n : {1u, 3u, 4u, 5u}) p[n].assign(kPage, static_cast<std::uint8_t>(0xA0 + n));
        return p;
    }
    std::vector<std::uint8_t> changed() const
    {
        auto c = original_;
        // Grown to six pages to hold pages 4 and 5; pages 0 and 2 keep the original pattern.
        c.resize(6 * kPage);
        for (auto &[n, bytes] : change()) std::copy(bytes.begin(), bytes.end(), c.begin() + n * kPage);
        return c;
    }

    fs::path dir_;
    std::string path_;
    std::vector<std::uint8_t> original_;
};

} // namespace

TEST_F(JournalTest, CommitWritesEveryPageAndClearsTheJournal)
{
    auto f = io::openPosixFile(path_, true);
    journal::commitPages(*f, journal::journalPathFor(path_), kPage, change());
    EXPECT_EQ(contents(), changed());
    EXPECT_FALSE(journal::readJournal(journal::journalPathFor(path_)).valid);
    // A second commit of a single page, made through the same handle, must also leave no valid
    // journal behind.
    journal::commitPages(*f, journal::journalPathFor(path_), kPage, {{2, std::vector<std::uint8_t>(kPage, 7)}});
    EXPECT_FALSE(journal::readJournal(journal::journalPathFor(path_)).valid);
    // discardJournal then removes the journal file itself, not just its contents.
    journal::discardJournal(*f, journal::journalPathFor(path_));
    EXPECT_FALSE(fs::exists(journal::journalPathFor(path_)));
}

// Every write and every sync of a commit is made to fail in turn, once
// (the commit undoes itself at once) and for good (the device stays broken:
// the next open must repair the file from the journal). In every case the
// file ends up exactly as before.
TEST_F(JournalTest, AnyFailedWriteOrSyncLeavesTheOldContents)
{
    // kind 0 fails writes and kind 1 fails syncs. k runs over the first 12 operations; when k lies
    // past the last operation a commit makes, the commit succeeds and the file must hold the
    // changed pages.
    for (bool sticky : {false, true}) {
        for (int kind = 0; kind < 2; ++kind) {
            for (int k = 0; k < 12; ++k) {
                SCOPED_TRACE(testing::Message() << "sticky=" << sticky << " kind=" << kind << " k=" << k);
                // Restores the original file each round, since the previous round may have left
                // the changed pages in it.
                std::ofstream(path_, std::ios::binary | std::ios::trunc)
                    .write(reinterpret_cast<const char *>(original_.data()), original_.size());
                auto plan = std::make_shared<journal::FaultPlan>();
                (kind == 0 ? plan->failWrite : plan->failSync) = k;
                plan->sticky = sticky;
                // The journal files share the same plan, so journal writes and syncs also count
                // toward k and can be the ones that fail.
                auto files = journal::makeFaultyJournalFiles(plan);
                bool threw = false;
                {
                    // Kept in its own scope so the faulty handle is closed before the file is
                    // reopened below.
                    auto f = journal::makeFaultyFile(io::openPosixFile(path_, true), plan);
                    try {
                        journal::commitPages(*f, journal::journalPathFor(path_), kPage, change(), true, *files);
                    } catch (const Error &e) {
                        threw = true;
                        EXPECT_EQ(e.code(), ErrorCode::Io);
                    }
                }
                // What the next open sees.
                auto reopened = journal::openDatabaseFile(path_, true);
                const auto now = io::readAll(*reopened);
                // A commit that threw must leave no trace after reopen, whether it undid itself or
                // left a journal for openDatabaseFile to roll back.
                if (threw) EXPECT_EQ(now, original_);
                else EXPECT_EQ(now, changed());
                EXPECT_FALSE(journal::readJournal(journal::journalPathFor(path_)).valid);
                // Deletes any journal file still present so the next round starts without one.
                fs::remove(journal::journalPathFor(path_));
            }
        }
    }
}

TEST_F(JournalTest, IncompleteJournalRestoresNothing)
{
    const std::string jpath = journal::journalPathFor(path_);
    // A journal that begins with the expected text but ends early must be ignored: recover returns
    // false and the database is left as it was.
    std::ofstream(jpath, std::ios::binary) << "JETJRNL1 partial";
    auto f = io::openPosixFile(path_, true);
    EXPECT_FALSE(journal::recover(*f, jpath));
    EXPECT_EQ(contents(), original_);
    journal::discardJournal(*f, jpath);
    EXPECT_FALSE(fs::exists(jpath));
}

// A journal that cannot be rolled back (read-only open) still hides the
// half-written pages from readers.
TEST_F(JournalTest, ReadOnlyOpenShowsTheStateBeforeAnInterruptedWrite)
{
    const std::string jpath = journal::journalPathFor(path_);
    // Leave a journal behind: the device fails for good after the first database write.
    auto plan = std::make_shared<journal::FaultPlan>();
    plan->failWrite = 2;  // write 0 = journal, 1 = first page, 2 = second page
    // Because the failure is sticky, the commit cannot undo itself. The checks below confirm that
    // a journal remains and that the file on disk already differs from the original.
    plan->sticky = true;
    auto files = journal::makeFaultyJournalFiles(plan);
    {
        auto f = journal::makeFaultyFile(io::openPosixFile(path_, true), plan);
        EXPECT_THROW(journal::commitPages(*f, jpath, kPage, change(), true, *files), Error);
    }
    ASSERT_TRUE(fs::exists(jpath));
    EXPECT_NE(contents(), original_);
    // A read-only open must show the original bytes while leaving both the half-written file and
    // the journal where they are.
    auto ro = journal::openDatabaseFile(path_, false);
    EXPECT_EQ(io::readAll(*ro), original_);
    EXPECT_FALSE(ro->writable());
    EXPECT_TRUE(fs::exists(jpath));
    // A writable open rolls back from the journal, after which the file on disk is the original
    // and no valid journal remains.
    auto rw = journal::openDatabaseFile(path_, true);
    EXPECT_EQ(contents(), original_);
    EXPECT_FALSE(journal::readJournal(jpath).valid);
}

TEST_F(JournalTest, SecondWriterIsBusy)
{
    auto a = io::openPosixFile(path_, true);
    auto b = io::openPosixFile(path_, true);
    // Two handles on the same file count as two writers: once the first holds the lock, the second
    // is refused with Busy.
    journal::lockForWrite(*a, 0);
    try {
        journal::lockForWrite(*b, 0);
        FAIL() << "second lock granted";
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), ErrorCode::Busy);
    }
    // After unlockAll, the second handle can take the lock.
    journal::unlockAll(*a);
    EXPECT_NO_THROW(journal::lockForWrite(*b, 0));
}

TEST_F(JournalTest, ReadOnlyFolderIsAClearErrorAtTheFirstWrite)
{
    // Root ignores directory permission bits, so the folder could not be made read-only for this
    // test.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
    auto f = io::openPosixFile(path_, true);
    // Only the folder loses its write bits. The handle f is already open for writing, but the
    // journal beside the file cannot be created, so the commit must fail with ReadOnly before
    // changing the file.
    fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    try {
        journal::commitPages(*f, journal::journalPathFor(path_), kPage, change());
        FAIL() << "write accepted";
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), ErrorCode::ReadOnly);
    }
    EXPECT_EQ(contents(), original_);
}
