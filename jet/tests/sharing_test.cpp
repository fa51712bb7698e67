// Several programs on one database file: real processes (the jet tool),
// made to stop at chosen points of the engine by its test hook (see
// journal/locking.h, pausePoint) so that each interleaving is forced, not
// hoped for.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "check/check.h"
#include "db/database_impl.h"
#include "jet/create.h"
#include "jet/jet.h"
#include "journal/journal.h"
#include "journal/locking.h"
#include "test_util.h"

namespace fs = std::filesystem;
using namespace jet;

namespace {

// A child process: the jet tool (or a shell), its output in files, and
// when asked to pause, the two pipes of the engine's test hook.
class Child {
public:
    Child(const std::vector<std::string> &argv, const fs::path &dir, const std::string &pauseAt = {})
    {
        static int serial = 0;
        const std::string stem = (dir / ("child" + std::to_string(++serial))).string();
        out_ = stem + ".out";
        err_ = stem + ".err";
        int reached[2] = {-1, -1}, go[2] = {-1, -1};
        if (!pauseAt.empty() && (::pipe2(reached, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0))
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            const int o = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(o, 1);
            ::dup2(e, 2);
            if (!pauseAt.empty()) {
                ::fcntl(reached[1], F_SETFD, 0);
                ::fcntl(go[0], F_SETFD, 0);
                ::setenv("JET_TEST_PAUSE", pauseAt.c_str(), 1);
                ::setenv("JET_TEST_PAUSE_FD", (std::to_string(reached[1]) + "," + std::to_string(go[0])).c_str(), 1);
            } else {
                ::unsetenv("JET_TEST_PAUSE");
            }
            std::vector<char *> args;
            for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        if (!pauseAt.empty()) {
            ::close(reached[1]);
            ::close(go[0]);
            reached_ = reached[0];
            go_ = go[1];
        }
    }
    ~Child()
    {
        if (pid_ > 0 && !done_) kill();
        if (reached_ >= 0) ::close(reached_);
        if (go_ >= 0) ::close(go_);
    }

    // Waits (at most 20 s) until the child stops at its pause point.
    bool reached()
    {
        pollfd p{reached_, POLLIN, 0};
        if (::poll(&p, 1, 20000) != 1) return false;
        char c;
        return ::read(reached_, &c, 1) == 1;
    }
    void resume()
    {
        const char c = 'g';
        ASSERT_EQ(::write(go_, &c, 1), 1);
    }
    int finish()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        done_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void kill()
    {
        ::kill(pid_, SIGKILL);
        finish();
    }
    std::string out() const { return test::readText(out_); }
    std::string err() const { return test::readText(err_); }

private:
    pid_t pid_ = -1;
    int reached_ = -1, go_ = -1;
    bool done_ = false;
    std::string out_, err_;
};

class Sharing : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::path(::testing::TempDir()) /
               ("jet-sharing-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "db.mdb").string();
        DatabaseBuilder b;
        b.addTable(TableDef{"t",
                            {{"id", ColumnType::Long, 255, false, true},
                             {"k", ColumnType::Long},
                             {"a", ColumnType::Text, 40},
                             {"b", ColumnType::Text, 40}},
                            {{"PrimaryKey", {"id"}, true, true}}});
        for (int k = 1; k <= 10; ++k)
            b.addRow("t", {std::monostate{}, std::int64_t(k), std::string("v0"), std::string("v0")});
        b.write(path_);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    Child jet(const std::vector<std::string> &args, const std::string &pauseAt = {})
    {
        std::vector<std::string> argv{JET_TOOL};
        argv.insert(argv.end(), args.begin(), args.end());
        return Child(argv, dir_, pauseAt);
    }
    int sql(const std::string &statement)
    {
        Child c = jet({"sql", path_, statement});
        return c.finish();
    }
    // k -> a, read by a fresh open.
    std::map<std::int64_t, std::string> rows()
    {
        std::map<std::int64_t, std::string> out;
        auto db = Database::open(path_);
        auto rs = db->openTable("t");
        for (bool more = !rs->empty(); more && !rs->eof(); rs->moveNext())
            out[std::get<std::int64_t>(rs->current()[1])] = displayText(rs->current()[2]).value_or("");
        return out;
    }
    Bookmark bookmarkOf(Database &db, int k)
    {
        auto rs = db.query("SELECT * FROM t WHERE k = " + std::to_string(k));
        return rs->bookmark();
    }
    std::vector<std::string> problems()
    {
        auto db = Database::open(path_);
        return check::checkDatabase(static_cast<db::DatabaseImpl &>(*db).pager(), path_);
    }
    std::vector<std::string> leftovers()
    {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(dir_))
            if (e.path().filename().string().find(".tmp-") != std::string::npos) out.push_back(e.path().string());
        return out;
    }

    fs::path dir_;
    std::string path_;
};

ErrorCode codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.code();
    }
    return ErrorCode::Internal;  // nothing thrown
}

} // namespace

TEST_F(Sharing, OnlyRegularFilesAreOpened)
{
    const std::string fifo = (dir_ / "pipe.mdb").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string &p : {fifo, dir_.string(), std::string("/dev/null")}) {
        for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
            SCOPED_TRACE(p);
            try {
                Database::open(p, mode);
                ADD_FAILURE() << "opened";
            } catch (const Error &e) {
                EXPECT_EQ(e.code(), ErrorCode::Io);
                EXPECT_NE(e.text().find("not a regular file"), std::string::npos) << e.text();
            }
        }
    }
}

// An open database sees what other programs commit at its next read, and
// a bookmark of a row deleted elsewhere says so.
TEST_F(Sharing, OpenDatabaseSeesOtherProgramsCommits)
{
    auto db = Database::open(path_, OpenMode::ReadWrite);
    const Bookmark one = bookmarkOf(*db, 1), two = bookmarkOf(*db, 2);
    auto rs = db->openTable("t");
    EXPECT_EQ(std::get<std::string>(rs->current()[2]), "v0");
    EXPECT_EQ(std::get<std::string>(db->read("t", one)[2]), "v0");

    ASSERT_EQ(sql("UPDATE t SET a = 'elsewhere' WHERE k = 1"), 0);
    EXPECT_EQ(std::get<std::string>(db->read("t", one)[2]), "elsewhere");
    EXPECT_EQ(std::get<std::string>(rs->current()[2]), "elsewhere");

    ASSERT_EQ(sql("DELETE FROM t WHERE k = 2"), 0);
    EXPECT_EQ(codeOf([&] { db->read("t", two); }), ErrorCode::NoCurrentRow);
    ASSERT_EQ(sql("INSERT INTO t (k, a, b) VALUES (11, 'new', 'new')"), 0);
    EXPECT_EQ(db->table("t").rowCount, 10u);
    auto again = db->query("SELECT * FROM t WHERE k = 11");
    EXPECT_FALSE(again->empty());

    // A rebuild replaces the file: the open database reopens it, and its
    // next write lands in the new file.
    ASSERT_EQ(sql("CREATE TABLE later (x LONG)"), 0);
    EXPECT_EQ(db->tableNames().size(), 2u);
    db->insert("t", {{"k", "12"}, {"a", "after"}, {"b", "after"}});
    EXPECT_EQ(rows().at(12), "after");
    EXPECT_EQ(Database::open(path_)->tableNames().size(), 2u);
    EXPECT_TRUE(problems().empty());
}

// A reader holds one state: a writer waits for it (bounded, then Busy with
// nothing changed); a writer preparing a change does not stop readers,
// who see the committed state, but stops a second writer.
TEST_F(Sharing, ReadersAndWritersWaitForEachOtherBounded)
{
    const auto before = test::readFile(path_);
    {
        Child reader = jet({"export", path_, "t"}, "read-locked");
        ASSERT_TRUE(reader.reached());
        auto db = Database::open(path_, OpenMode::ReadWrite);
        db->setLockTimeout(200);
        try {
            db->insert("t", {{"k", "50"}});
            ADD_FAILURE() << "insert went ahead under a reader";
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), ErrorCode::Busy);
            EXPECT_NE(e.text().find("kept reading"), std::string::npos) << e.text();
        }
        EXPECT_EQ(test::readFile(path_), before);
        reader.resume();
        EXPECT_EQ(reader.finish(), 0);
        const std::string exported = reader.out();
        EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 11);
        db->insert("t", {{"k", "50"}});  // the reader is gone
    }
    {
        Child writer = jet({"sql", path_, "UPDATE t SET a = 'w', b = 'w' WHERE k = 3"}, "before-commit");
        ASSERT_TRUE(writer.reached());
        auto db = Database::open(path_, OpenMode::ReadWrite);
        db->setLockTimeout(200);
        EXPECT_EQ(std::get<std::string>(db->read("t", bookmarkOf(*db, 3))[2]), "v0");
        EXPECT_EQ(codeOf([&] { db->insert("t", {{"k", "51"}}); }), ErrorCode::Busy);
        writer.resume();
        EXPECT_EQ(writer.finish(), 0);
        EXPECT_EQ(std::get<std::string>(db->read("t", bookmarkOf(*db, 3))[2]), "w");
    }
    EXPECT_EQ(rows().size(), 11u);
    EXPECT_TRUE(problems().empty());
}

// What a write changes is chosen once it holds the write lock.
TEST_F(Sharing, WritesDecideUnderTheLock)
{
    auto db = Database::open(path_, OpenMode::ReadWrite);
    {
        // The DELETE is on its way to the lock when the row stops matching.
        Child del = jet({"sql", path_, "DELETE FROM t WHERE a = 'v0'"}, "write-lock-wait");
        ASSERT_TRUE(del.reached());
        db->execute("UPDATE t SET a = 'kept' WHERE k = 4");
        del.resume();
        EXPECT_EQ(del.finish(), 0);
        EXPECT_EQ(del.out(), "9\n");
        EXPECT_EQ(rows(), (std::map<std::int64_t, std::string>{{4, "kept"}}));
    }
    {
        // Autonumbers: two inserts racing for the lock get different ids.
        Child ins = jet({"sql", path_, "INSERT INTO t (k, a, b) VALUES (21, 'x', 'x')"}, "write-lock-wait");
        ASSERT_TRUE(ins.reached());
        db->insert("t", {{"k", "20"}});
        ins.resume();
        EXPECT_EQ(ins.finish(), 0) << ins.err();
        std::set<std::int64_t> ids;
        auto fresh = Database::open(path_);
        auto rs = fresh->openTable("t");
        for (bool more = !rs->empty(); more && !rs->eof(); rs->moveNext())
            ids.insert(std::get<std::int64_t>(rs->current()[0]));
        EXPECT_EQ(ids.size(), 3u);
    }
    {
        // A conditional update compares the row as committed, after the
        // lock: a change another program commits while it waits wins.
        const Bookmark four = bookmarkOf(*db, 4);
        const Row seen = db->read("t", four);
        Child upd = jet({"sql", path_, "UPDATE t SET b = 'theirs' WHERE k = 4"}, "before-commit");
        ASSERT_TRUE(upd.reached());
        std::atomic<int> code{-1};
        std::thread mine([&] {
            code = static_cast<int>(codeOf([&] { db->updateIfUnchanged("t", four, seen, {{"b", "mine"}}); }));
        });
        upd.resume();
        EXPECT_EQ(upd.finish(), 0);
        mine.join();
        EXPECT_EQ(code, static_cast<int>(ErrorCode::Conflict));
        EXPECT_EQ(std::get<std::string>(db->read("t", four)[3]), "theirs");

        const Row now = db->read("t", four);
        ASSERT_EQ(sql("DELETE FROM t WHERE k = 4"), 0);
        EXPECT_EQ(codeOf([&] { db->updateIfUnchanged("t", four, now, {{"b", "mine"}}); }), ErrorCode::NoCurrentRow);
        EXPECT_EQ(codeOf([&] { db->removeIfUnchanged("t", four, now); }), ErrorCode::NoCurrentRow);
        const Bookmark twenty = bookmarkOf(*db, 20);
        db->removeIfUnchanged("t", twenty, db->read("t", twenty));
    }
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_TRUE(problems().empty());
}

// CREATE TABLE / INDEX holds the exclusive lock from start to end; a
// killed one leaves the file as it was and its temporary file is removed
// at the next write; the rebuilt file keeps its permissions and owner.
TEST_F(Sharing, RebuildHoldsTheLockAndKeepsTheFile)
{
    ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) ASSERT_EQ(::chown(path_.c_str(), 4242, 4243), 0);
    auto db = Database::open(path_, OpenMode::ReadWrite);
    db->setLockTimeout(200);
    const auto before = test::readFile(path_);
    {
        Child ddl = jet({"sql", path_, "CREATE INDEX byk ON t (k)"}, "before-replace");
        ASSERT_TRUE(ddl.reached());
        EXPECT_EQ(leftovers().size(), 1u);
        EXPECT_EQ(codeOf([&] { db->insert("t", {{"k", "30"}}); }), ErrorCode::Busy);
        EXPECT_EQ(codeOf([&] { db->read("t", Bookmark{}); }), ErrorCode::Busy);
        ddl.kill();
    }
    EXPECT_EQ(test::readFile(path_), before);
    db->insert("t", {{"k", "30"}});
    EXPECT_TRUE(leftovers().empty());

    ASSERT_EQ(sql("CREATE INDEX byk ON t (k)"), 0);
    db->insert("t", {{"k", "31"}});
    EXPECT_EQ(rows().size(), 12u);
    EXPECT_EQ(Database::open(path_)->table("t").indexes.size(), 2u);
    struct stat st;
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4242u);
        EXPECT_EQ(st.st_gid, 4243u);
    } else {
        ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
        const auto kept = test::readFile(path_);
        Child refused = jet({"sql", path_, "CREATE TABLE nope (x LONG)"});
        EXPECT_EQ(refused.finish(), 1);
        EXPECT_NE(refused.err().find("cannot open for writing"), std::string::npos) << refused.err();
        EXPECT_EQ(test::readFile(path_), kept);
        ::chmod(path_.c_str(), 0640);
    }
    EXPECT_TRUE(problems().empty());
}

// A journal is applied only to the file (and the state) it was written for.
TEST_F(Sharing, JournalBelongsToItsFile)
{
    const std::string jpath = journal::journalPathFor(path_);
    const std::string backup = (dir_ / "backup.mdb").string();
    fs::copy_file(path_, backup);
    ASSERT_EQ(sql("UPDATE t SET a = 'later', b = 'later' WHERE k = 5"), 0);
    const auto committed = test::readFile(path_);

    // A write killed halfway through its commit leaves a journal that
    // matches: the next open rolls it back.
    auto crash = [&] {
        Child w = jet({"sql", path_, "UPDATE t SET a = 'lost', b = 'lost'"}, "pages-written");
        ASSERT_TRUE(w.reached());
        w.kill();
        ASSERT_TRUE(journal::readJournal(jpath).valid);
    };
    auto reader = Database::open(path_);  // open before the crash, read-only
    crash();
    EXPECT_NE(test::readFile(path_), committed);
    {
        // It reads the state before the cut-short write, without repairing it.
        auto rs = reader->query("SELECT * FROM t WHERE k = 5");
        EXPECT_EQ(rs->current()[2], Value(std::string("later")));
        EXPECT_EQ(reader->openTable("t")->columns().size(), 4u);
    }
    {
        auto db = Database::open(path_, OpenMode::ReadWrite);
        EXPECT_TRUE(db->notices().empty());
    }
    EXPECT_EQ(test::readFile(path_), committed);
    EXPECT_EQ(std::get<std::string>(reader->read("t", bookmarkOf(*reader, 5))[2]), "later");
    reader.reset();

    // The same crash, then an older backup put back in its place: the
    // journal is not the backup's, so it is moved aside, not applied.
    crash();
    fs::copy_file(backup, path_, fs::copy_options::overwrite_existing);
    const auto restored = test::readFile(path_);
    {
        auto db = Database::open(path_, OpenMode::ReadWrite);
        ASSERT_EQ(db->notices().size(), 1u);
        EXPECT_NE(db->notices()[0].find("moved to"), std::string::npos);
        db->insert("t", {{"k", "40"}});
    }
    EXPECT_FALSE(fs::exists(jpath));
    EXPECT_TRUE(fs::exists(jpath + "-unmatched"));
    EXPECT_EQ(rows().at(5), "v0");
    EXPECT_EQ(rows().size(), 11u);
    EXPECT_NE(test::readFile(path_), restored);
    EXPECT_TRUE(problems().empty());

    // A crash, then a rebuild: the rebuild rolls the journal back first and
    // leaves none beside the new file.
    const auto rowsBefore = rows();
    crash();
    ASSERT_EQ(sql("CREATE INDEX byk ON t (k)"), 0);
    EXPECT_FALSE(journal::readJournal(jpath).valid);
    ASSERT_EQ(sql("INSERT INTO t (k, a, b) VALUES (41, 'x', 'x')"), 0);
    auto after = rows();
    after.erase(41);
    EXPECT_EQ(after, rowsBefore);
    EXPECT_TRUE(problems().empty());
}

// Many programs at once: writers inserting, updating and deleting,
// readers exporting, a rebuild, and a writer killed while it holds the
// lock. Afterwards every committed insert is there once, every committed
// delete is gone, no row is torn, and the file checks clean.
TEST_F(Sharing, ManyProgramsAtOnceLoseNothing)
{
    const std::string jetTool = JET_TOOL;
    const std::string d = dir_.string();
    // Writer w: inserts k = w*1000 + i, sets a = b on earlier rows, deletes
    // every third; logs what reported success.
    auto writer = [&](int w) {
        std::ostringstream s;
        s << "J='" << jetTool << "'; F='" << path_ << "'; L='" << d << "/log" << w << "'\n"
          << "for i in $(seq 1 40); do k=$((" << w << "*1000+i))\n"
          << "  if \"$J\" sql \"$F\" \"INSERT INTO t (k, a, b) VALUES ($k, 'n$k', 'n$k')\" >/dev/null 2>>\"$L.err\"; "
             "then echo \"ins $k\" >>\"$L\"; fi\n"
          << "  \"$J\" sql \"$F\" \"UPDATE t SET a = 'u$i', b = 'u$i' WHERE k = $((i % 10 + 1))\" >/dev/null 2>>\"$L.err\"\n"
          << "  if [ $((i % 3)) -eq 0 ]; then n=$(\"$J\" sql \"$F\" \"DELETE FROM t WHERE k = $((k-1))\" 2>>\"$L.err\"); "
             "[ \"$n\" = 1 ] && echo \"del $((k-1))\" >>\"$L\"; fi\n"
          << "done\n";
        return Child({"/bin/sh", "-c", s.str()}, dir_);
    };
    auto reader = [&](int r) {
        std::ostringstream s;
        s << "J='" << jetTool << "'; F='" << path_ << "'; E='" << d << "/export" << r << "'\n"
          << "for i in $(seq 1 15); do \"$J\" export \"$F\" t >\"$E-$i.csv\" 2>>\"$E.err\" || echo failed >>\"$E.err\"; done\n";
        return Child({"/bin/sh", "-c", s.str()}, dir_);
    };
    {
        Child w1 = writer(1), w2 = writer(2), r1 = reader(1), r2 = reader(2);
        // One writer is killed while it holds the lock, in the middle of its commit.
        Child doomed = jet({"sql", path_, "INSERT INTO t (k, a, b) VALUES (999, 'x', 'x')"}, "pages-written");
        ASSERT_TRUE(doomed.reached());
        doomed.kill();
        EXPECT_EQ(sql("CREATE INDEX byk ON t (k)"), 0);
        for (Child *c : {&w1, &w2, &r1, &r2}) EXPECT_EQ(c->finish(), 0);
    }
    std::set<std::int64_t> expected;
    for (int k = 1; k <= 10; ++k) expected.insert(k);
    int inserted = 0;
    for (int w : {1, 2}) {
        std::ifstream log(dir_ / ("log" + std::to_string(w)));
        std::string what;
        std::int64_t k;
        while (log >> what >> k) {
            if (what == "ins") {
                EXPECT_TRUE(expected.insert(k).second) << k;
                ++inserted;
            } else {
                EXPECT_EQ(expected.erase(k), 1u) << k;
            }
        }
    }
    EXPECT_GT(inserted, 40);  // most inserts got through despite the rebuild and the kill
    std::set<std::int64_t> found;
    auto db = Database::open(path_);
    auto rs = db->openTable("t");
    for (bool more = !rs->empty(); more && !rs->eof(); rs->moveNext()) {
        const Row &r = rs->current();
        EXPECT_TRUE(found.insert(std::get<std::int64_t>(r[1])).second) << "row twice";
        EXPECT_EQ(r[2], r[3]) << "torn row";
    }
    EXPECT_EQ(found, expected);
    // Every export saw whole rows, each once, of one committed state.
    int exports = 0;
    for (const auto &e : fs::directory_iterator(dir_)) {
        if (e.path().extension() != ".csv") continue;
        ++exports;
        std::istringstream in(test::readText(e.path().string()));
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line.rfind("id,k,a,b", 0), 0u) << e.path();
        std::set<std::string> ids;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<std::string> f;
            std::stringstream ls(line);
            for (std::string x; std::getline(ls, x, ',');) f.push_back(x);
            ASSERT_EQ(f.size(), 4u) << line;
            EXPECT_TRUE(ids.insert(f[0]).second) << "row twice in an export";
            EXPECT_EQ(f[2], f[3]) << "torn row in an export";
        }
    }
    EXPECT_EQ(exports, 30);
    for (int r : {1, 2}) EXPECT_EQ(test::readText((dir_ / ("export" + std::to_string(r) + ".err")).string()), "");
    EXPECT_TRUE(problems().empty());
}
