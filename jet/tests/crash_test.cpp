// Kills a process in the middle of writing, at random moments, and checks
// that the file then opens, passes the integrity check and holds exactly
// the state before or after the interrupted write.
//
// JET_CRASH_ITERATIONS sets the number of kills on the Jet 4 file (default
// 150; the Jet 3 file gets half as many).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "check/check.h"
#include "io/file.h"
#include "jet/jet.h"
#include "journal/journal.h"
#include "page/pager.h"

namespace fs = std::filesystem;
using namespace jet;

namespace {

// One scripted write. target indexes into the per-insert bookmark list built by apply, so it
// refers to the Nth Insert op of the scenario.
struct Op {
    enum Kind { Insert, Update, Remove, Statement } kind;
    int target = 0;           // Update/Remove: index of an earlier insert
    FieldValues values;
    std::string sql;
};

struct Scenario {
    const char *fixture;
    const char *table;
    std::vector<Op> ops;
};

// Builds text from a fixed word list up to a random target length in bytes, chosen from 0 to
// maxLen. The loop stops only once the length is reached, so the result may overrun by one word.
// The words mix accented letters, the euro sign and CRLF so multi-byte text and line breaks are
// written.
std::string memo(std::mt19937 &rng, int maxLen)
{
    static const char *words[] = {"réparation ", "écran ", "Cœur ", "imprimante\r\n", "tiroir ", "€ ", "balance "};
    std::string s;
    const int len = std::uniform_int_distribution<int>(0, maxLen)(rng);
    while (static_cast<int>(s.size()) < len) s += words[rng() % 7];
    return s;
}

// Generates 14 ops from the seed, so one seed always yields the same scenario. When r is 5 to 9
// and three inserts already exist, r 5-7 gives an update, 8 a remove and 9 an SQL UPDATE.
Scenario jet4Scenario(unsigned seed)
{
    std::mt19937 rng(seed);
    Scenario s{"orvane/plain/orvane2001v3.mdb", "tablep", {}};
    int inserts = 0;
    for (int i = 0; i < 14; ++i) {
        const int r = static_cast<int>(rng() % 10);
        Op op{};
        // The inserts < 3 test forces the first three ops to be inserts. That keeps inserts above
        // zero before the modulo in the update and remove branches.
        if (inserts < 3 || r < 5) {
            op.kind = Op::Insert;
            op.values = {{"emetteurp", "émetteur " + std::to_string(i)},
                         {"numseriepret", "SN-" + std::to_string(rng() % 50)},
                         {"clientp", memo(rng, r < 2 ? 12000 : 300)},
                         {"nomauteurp", (rng() % 3) ? FieldText("karim") : std::nullopt}};
            ++inserts;
        } else if (r < 8) {
            op.kind = Op::Update;
            op.target = static_cast<int>(rng() % static_cast<unsigned>(inserts));
            op.values = {{"motifp", memo(rng, 6000)}, {"parquip", "p" + std::to_string(i)}};
        } else if (r < 9) {
            op.kind = Op::Remove;
            op.target = static_cast<int>(rng() % static_cast<unsigned>(inserts));
        } else {
            op.kind = Op::Statement;
            op.sql = "UPDATE tablep SET retourmathsp = 'oui " + std::to_string(i) + "' WHERE nomauteurp = 'karim'";
        }
        s.ops.push_back(op);
    }
    return s;
}

// Same shape as the Jet 4 scenario on a Jet 3 fixture, with no SQL statements. r below 6 inserts,
// 6-7 update and 8-9 remove, again with at least three inserts first.
Scenario jet3Scenario(unsigned seed)
{
    std::mt19937 rng(seed);
    Scenario s{"real/compIndexTestV1997.mdb", "Table1", {}};
    int inserts = 0;
    for (int i = 0; i < 14; ++i) {
        const int r = static_cast<int>(rng() % 10);
        Op op{};
        if (inserts < 3 || r < 6) {
            op.kind = Op::Insert;
            // CD_AGENTE is 1000 plus the op index, so each insert gets a different code.
            op.values = {{"CD_AGENTE", std::to_string(1000 + i)}, {"RS_AGENTE", "Société " + std::to_string(rng() % 90)},
                         {"DC_AGENTE", std::string(rng() % 50, 'd')}};
            ++inserts;
        } else if (r < 8) {
            op.kind = Op::Update;
            op.target = static_cast<int>(rng() % static_cast<unsigned>(inserts));
            op.values = {{"DC_AGENTE", std::string(rng() % 55, 'u')}};
        } else {
            op.kind = Op::Remove;
            op.target = static_cast<int>(rng() % static_cast<unsigned>(inserts));
        }
        s.ops.push_back(op);
    }
    return s;
}

// Applies op i; bookmarks of earlier inserts are in `made` (deleted ones cleared).
void apply(Database &db, const Scenario &s, std::size_t i, std::vector<std::optional<Bookmark>> &made)
{
    // Each Insert op adds exactly one entry to made: its bookmark on success, or nullopt after a
    // refusal. That keeps op.target, drawn from the number of earlier inserts, a valid index into
    // made.
    const Op &op = s.ops[i];
    try {
        switch (op.kind) {
        // A successful insert returns here, so the nullopt push below runs only when an insert was
        // refused.
        case Op::Insert: made.push_back(db.insert(s.table, op.values)); return;
        case Op::Update:
            // An update aimed at a removed or never-inserted row is skipped, so the op changes
            // nothing.
            if (made[static_cast<std::size_t>(op.target)]) db.update(s.table, *made[static_cast<std::size_t>(op.target)], op.values);
            break;
        case Op::Remove:
            if (made[static_cast<std::size_t>(op.target)]) db.remove(s.table, *made[static_cast<std::size_t>(op.target)]);
            // The slot is cleared even when the remove was skipped or refused, so later updates
            // and removes of that row become no-ops.
            made[static_cast<std::size_t>(op.target)].reset();
            break;
        case Op::Statement: db.execute(op.sql); break;
        }
    } catch (const Error &e) {
        // Refusals (a duplicate, say) are part of the scenario: nothing changes.
        if (e.code() == ErrorCode::Io || e.code() == ErrorCode::Corrupt || e.code() == ErrorCode::Internal) throw;
    }
    // Keeps made aligned with the insert count after a refused insert.
    if (op.kind == Op::Insert) made.push_back(std::nullopt);
}

// Produces a comparable text form of the table: the row count from the table definition, then each
// row's display values joined by '|' in sorted order. Sorting makes the result independent of the
// order rows come back in. Including the count means a count out of step with the rows changes the
// text.
std::string state(const std::string &path, const char *table)
{
    auto db = Database::open(path, OpenMode::ReadOnly);
    std::vector<std::string> rows;
    auto rs = db->query(table);
    // The record set is walked only when it is not empty, so moveFirst is never called on an empty
    // set.
    if (!rs->empty()) {
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            std::ostringstream line;
            for (const Value &v : rs->current()) line << displayText(v).value_or("<null>") << "|";
            rows.push_back(line.str());
        }
    }
    std::sort(rows.begin(), rows.end());
    std::ostringstream out;
    // Takes the count the table definition declares, not the number of rows read, so a definition
    // left stale by a crash shows up.
    out << db->table(table).rowCount << "\n";
    for (const auto &r : rows) out << r << "\n";
    return out.str();
}

// A value that atoi reads as 0 or below, including non-numeric text, is raised to 1. An unset
// variable gives 150.
int iterations()
{
    const char *e = std::getenv("JET_CRASH_ITERATIONS");
    return e ? std::max(1, std::atoi(e)) : 150;
}

// First runs the whole scenario without interruption to record the state after each op and the
// total time. Then, per iteration, it restores the fixture, forks a writer that reports each
// finished op through a pipe and kills it after a random delay. It reopens the file to repair it,
// checks it, and requires the state to match the last acknowledged op or the one after.
void crashLoop(const Scenario &s, int count)
{
    const fs::path dir = fs::temp_directory_path() / ("jet-crash-" + std::to_string(::getpid()));
    // Clears any leftovers from an earlier run with the same process id, so the stale journal
    // check starts clean.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string fixture = std::string(ORVANE_TESTDATA) + "/fixtures/" + s.fixture;
    const std::string path = (dir / "db.mdb").string();

    // The state after every prefix of the scenario, and how long it takes.
    fs::copy_file(fixture, path, fs::copy_options::overwrite_existing);
    // snapshots[k] is the state after the first k ops, so it ends with ops.size()+1 entries.
    std::vector<std::string> snapshots{state(path, s.table)};
    // The timed span also covers the state() reads between ops. Kill delays drawn up to this total
    // therefore spread over the whole run rather than ending early.
    const auto start = std::chrono::steady_clock::now();
    {
        auto db = Database::open(path, OpenMode::ReadWrite);
        std::vector<std::optional<Bookmark>> made;
        for (std::size_t i = 0; i < s.ops.size(); ++i) {
            apply(*db, s, i, made);
            snapshots.push_back(state(path, s.table));
        }
    }
    const auto total = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();

    // A fixed seed repeats the same kill moments on every run, so a failing iteration can be
    // replayed.
    std::mt19937 rng(12345);
    int recovered = 0, before = 0;
    for (int it = 0; it < count; ++it) {
        fs::copy_file(fixture, path, fs::copy_options::overwrite_existing);
        // The previous iteration's journal is removed so the child starts from the fixture alone.
        fs::remove(path + "-journal");
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // In the child, every exit goes through _exit, so the child never returns into the test
        // framework or runs the parent's cleanup.
        if (pid == 0) {
            ::close(fds[0]);
            try {
                auto db = Database::open(path, OpenMode::ReadWrite);
                std::vector<std::optional<Bookmark>> made;
                for (std::size_t i = 0; i < s.ops.size(); ++i) {
                    apply(*db, s, i, made);
                    const int done = static_cast<int>(i + 1);
                    // Sends the number of ops finished so far after each op. Exit code 3 marks a
                    // failed pipe write and 2 an exception.
                    if (::write(fds[1], &done, sizeof done) != sizeof done) ::_exit(3);
                }
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        // A kill moment anywhere from zero to the full uninterrupted duration, so some writers die
        // before their first op and some finish.
        const long delay = std::uniform_int_distribution<long>(0, total)(rng);
        ::usleep(static_cast<useconds_t>(delay));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The parent closed its write end and the child is dead, so read reaches end-of-file and
        // the loop stops. acked keeps the last count received.
        int acked = 0, v;
        while (::read(fds[0], &v, sizeof v) == sizeof v) acked = v;
        ::close(fds[0]);
        // WIFEXITED is true only if the child ended on its own before the kill. It must then have
        // finished with status 0.
        if (WIFEXITED(status)) ASSERT_EQ(WEXITSTATUS(status), 0) << "the writer failed on its own";
        // A valid journal here means the kill landed mid-write and left a journal to roll back.
        // The count is only reported.
        if (journal::readJournal(path + "-journal").valid) ++recovered;

        // The next open repairs; then the file must be sound and in a known state.
        { auto db = Database::open(path, OpenMode::ReadWrite); }
        // After the repairing open, a valid journal would mean the rollback did not complete.
        ASSERT_FALSE(journal::readJournal(path + "-journal").valid);
        {
            page::Pager pager(io::openPosixFile(path, false));
            const auto problems = check::checkDatabase(pager, path);
            ASSERT_TRUE(problems.empty()) << "iteration " << it << ": " << problems.front();
        }
        const std::string now = state(path, s.table);
        // With acked = 4, the file must match snapshots[4] (the fifth op never landed) or
        // snapshots[5] (it landed before its acknowledgement was sent).
        const bool atAcked = now == snapshots[static_cast<std::size_t>(acked)];
        // The bound check covers acked equal to the op count, where no further snapshot exists.
        const bool atNext = static_cast<std::size_t>(acked) + 1 < snapshots.size() &&
                            now == snapshots[static_cast<std::size_t>(acked) + 1];
        ASSERT_TRUE(atAcked || atNext) << "iteration " << it << ": state after " << acked << " writes is neither";
        // Counts iterations where an op was still pending and the file holds the earlier state.
        // When the pending op changed nothing, both snapshots match and it is counted here too.
        if (atAcked && acked < static_cast<int>(s.ops.size())) ++before;
    }
    fs::remove_all(dir);
    std::printf("[ crash    ] %s: %d kills, %d left a journal to roll back, %d ended in the state before the write in progress\n", s.fixture,
                count, recovered, before);
}

} // namespace

TEST(Crash, KilledWriterLeavesTheStateBeforeOrAfterTheWriteJet4)
{
    crashLoop(jet4Scenario(7), iterations());
}

TEST(Crash, KilledWriterLeavesTheStateBeforeOrAfterTheWriteJet3)
{
    // The Jet 3 run gets half the iterations, never fewer than one.
    crashLoop(jet3Scenario(11), std::max(1, iterations() / 2));
}
