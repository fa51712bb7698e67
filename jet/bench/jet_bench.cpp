// Reading speed and memory on a 100,000-row table.
//
// The file is built once with the engine's DatabaseBuilder from the rows of
// the service fixture's `orvane2001` table, repeated until there are
// 100,000 (ids renumbered by the autonumber). `client` keeps its index;
// `clientcopy` holds the same text without an index, so that the two WHERE
// forms can be compared. Before the Google Benchmark runs, the CSV export is
// compared with `mdb-export` (wall time, same file, same run) and the peak
// memory of a first-row read and of a full export is measured in child
// processes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "concurrent.h"
#include "dump/csv.h"
#include "jet/create.h"
#include "jet/jet.h"

namespace {

// The row count the file is built to; BM_FullScan fails if a full scan sees any other count.
constexpr int kRows = 100000;
const std::string kFile = std::string(JET_BENCH_DIR) + "/bench100k.mdb";
// The doubled quote is the SQL escape for one apostrophe inside the literal.
const char *kIndexed = "SELECT * FROM orvane2001 WHERE client = 'L''Atelier du Son'";
const char *kUnindexed = "SELECT * FROM orvane2001 WHERE clientcopy = 'L''Atelier du Son'";

void buildFile()
{
    struct stat st;
    // An existing file is reused as it stands; only its presence is checked, not its contents.
    if (::stat(kFile.c_str(), &st) == 0)
        return;
    auto src = jet::Database::open(std::string(ORVANE_TESTDATA) + "/fixtures/orvane/plain/orvane2001v3.mdb");
    const jet::TableInfo &info = src->table("orvane2001");
    jet::TableDef def;
    def.name = "orvane2001";
    // The position of `client` in a source row, whose value is copied to the end of each row to
    // fill `clientcopy`.
    int clientPos = info.columnIndex("client");
    for (const auto &c : info.columns) {
        jet::ColumnDef cd;
        cd.name = c.name;
        cd.type = c.type;
        // Text columns keep their source length; every other type gets 255.
        cd.maxChars = c.type == jet::ColumnType::Text ? c.maxChars() : 255;
        cd.autoNumber = c.autoNumber;
        def.columns.push_back(cd);
    }
    // Added after all source columns, so its value is the last element of a row, matching the
    // push_back below. No index is defined on it, because the loop after it copies only the
    // source's indexes.
    jet::ColumnDef copy;
    copy.name = "clientcopy";
    def.columns.push_back(copy);
    for (const auto &ix : info.indexes) {
        jet::IndexDef id;
        id.name = ix.name;
        id.primaryKey = ix.primaryKey;
        id.unique = ix.unique;
        for (const auto &k : ix.columns)
            id.columns.push_back(k.name);
        def.indexes.push_back(id);
    }
    std::vector<jet::Row> rows;
    auto rs = src->openTable("orvane2001");
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        jet::Row r = rs->current();
        // The first value is cleared so the builder assigns the id; this relies on the id being
        // the table's first column.
        r[0] = std::monostate{};
        r.push_back(r[clientPos]);
        rows.push_back(r);
    }
    jet::DatabaseBuilder b;
    b.addTable(def);
    for (int i = 0; i < kRows; ++i)
        b.addRow("orvane2001", rows[i % rows.size()]);
    b.write(kFile, true);
}

// Each iteration opens the file anew, so the time covers opening as well as reaching the first
// row.
void BM_OpenAndFirstRow(benchmark::State &state)
{
    for (auto _ : state) {
        auto db = jet::Database::open(kFile);
        auto rs = db->query("SELECT * FROM orvane2001");
        benchmark::DoNotOptimize(rs->current());
    }
}

void BM_FirstRowIndexedWhere(benchmark::State &state)
{
    for (auto _ : state) {
        auto db = jet::Database::open(kFile);
        auto rs = db->query(kIndexed);
        benchmark::DoNotOptimize(rs->current());
    }
}

void BM_FirstRowUnindexedWhere(benchmark::State &state)
{
    for (auto _ : state) {
        auto db = jet::Database::open(kFile);
        auto rs = db->query(kUnindexed);
        benchmark::DoNotOptimize(rs->current());
    }
}

void allMatches(benchmark::State &state, const char *sql)
{
    std::size_t n = 0;
    for (auto _ : state) {
        auto db = jet::Database::open(kFile);
        auto rs = db->query(sql);
        // The count is reset every iteration, so the `rows` counter reports the matches found in
        // the last iteration.
        n = 0;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            benchmark::DoNotOptimize(rs->current());
            ++n;
        }
    }
    state.counters["rows"] = static_cast<double>(n);
}
void BM_AllMatchesIndexedWhere(benchmark::State &state) { allMatches(state, kIndexed); }
void BM_AllMatchesUnindexedWhere(benchmark::State &state) { allMatches(state, kUnindexed); }

void BM_FullScan(benchmark::State &state)
{
    for (auto _ : state) {
        auto db = jet::Database::open(kFile);
        auto rs = db->openTable("orvane2001");
        std::size_t n = 0;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            benchmark::DoNotOptimize(rs->current());
            ++n;
        }
        if (n != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_CsvExport(benchmark::State &state)
{
    for (auto _ : state) {
        auto db = jet::Database::open(kFile);
        auto rs = db->openTable("orvane2001");
        // Output goes to /dev/null so only reading and CSV formatting are timed.
        std::ofstream out("/dev/null");
        jet::dump::writeCsv(*rs, out);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The CSV export of the whole table on a copy of the file, while R other
// processes export it too and W other processes insert rows one by one
// (synced). /0/0 is the lone reader to compare with.
void BM_CsvExportBeside(benchmark::State &state)
{
    const int readers = static_cast<int>(state.range(0)), writers = static_cast<int>(state.range(1));
    const std::string copy = std::string(JET_BENCH_DIR) + "/bench100k-shared.mdb";
    {
        // A private copy, so the writing processes never change the file the other benchmarks
        // read.
        std::ifstream in(kFile, std::ios::binary);
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
    }
    // Removes a `-counter` file left by an earlier run before any process opens the copy.
    std::remove((copy + "-counter").c_str());
    double others = 0;
    {
        // The setup lambda runs in each forked child, so every child opens its own Database. The
        // shared_ptr lets the copyable std::function hold the unique_ptr.
        jet::bench::Beside reading(readers, [&] {
            auto mine = std::make_shared<std::unique_ptr<jet::Database>>(jet::Database::open(copy));
            return std::function<void()>([mine] {
                auto oneState = (*mine)->beginRead();
                auto rs = (*mine)->openTable("orvane2001");
                std::ofstream out("/dev/null");
                jet::dump::writeCsv(*rs, out);
            });
        });
        jet::bench::Beside writing(writers, [&] {
            auto mine = std::make_shared<std::unique_ptr<jet::Database>>(jet::Database::open(copy, jet::OpenMode::ReadWrite));
            return std::function<void()>([mine] {
                // A Busy refusal still counts as a step. Any other error leaves the step lambda,
                // and the child then reports 0 steps.
                try {
                    (*mine)->insert("orvane2001", {{"client", "Concurrent"}});
                } catch (const jet::Error &e) {
                    if (e.code() != jet::ErrorCode::Busy) throw;
                }
            });
        });
        // This process opens its own handle after the children have started, and holds one read
        // transaction per timed export.
        auto db = jet::Database::open(copy);
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            auto oneState = db->beginRead();
            auto rs = db->openTable("orvane2001");
            std::ofstream out("/dev/null");
            jet::dump::writeCsv(*rs, out);
        }
        // Wall time of the whole timed loop. others/s is the steps of all children divided by it:
        // for example, 60 steps over 6 s gives 10.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::uint64_t steps = 0;
        for (auto s : reading.stop()) steps += s;
        for (auto s : writing.stop()) steps += s;
        others = static_cast<double>(steps) / seconds;
    }
    // Runs after the block has closed, so both Beside objects are destroyed and no child still has
    // the copy open.
    std::remove(copy.c_str());
    std::remove((copy + "-counter").c_str());
    std::remove((copy + "-journal").c_str());
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["others/s"] = others;
}

BENCHMARK(BM_OpenAndFirstRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstRowIndexedWhere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstRowUnindexedWhere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllMatchesIndexedWhere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllMatchesUnindexedWhere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond);
// Each pair is (readers, writers). Real time is used because the contention happens in other
// processes, and MinTime gives them at least 2 s to run alongside.
BENCHMARK(BM_CsvExportBeside)->Args({0, 0})->Args({2, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond)
    ->UseRealTime()->MinTime(2.0);

struct ChildRun {
    double wall = -1;      // seconds; -1 when the command failed
    double cpu = 0;        // user + system seconds
    long peakKiB = 0;
};

// Runs a command with stdout to /dev/null. The parent stays small (the
// benchmarks run after this), so the child's peak memory is its own.
ChildRun runChild(const std::vector<std::string> &argv)
{
    // Flushes stdio buffers before fork, so output still waiting in them is not written twice.
    std::fflush(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        // Exit codes 126 (redirect failed) and 127 (exec failed) are non-zero, so such a run
        // returns wall -1.
        if (!std::freopen("/dev/null", "w", stdout))
            _exit(126);
        std::vector<char *> args;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru;
    // wait4 gathers the child's resource usage; on Linux ru_maxrss is in KiB.
    wait4(pid, &status, 0, &ru);
    ChildRun r;
    // A run that was signalled or exited non-zero returns the defaults: wall -1, cpu 0, peak 0.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return r;
    // Wall time runs from just before fork, so it includes starting the process.
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
    r.peakKiB = ru.ru_maxrss;
    return r;
}

// Keeps the shortest wall and CPU times among successful runs (cpu 0 counts as not yet set) and
// the largest peak across all runs.
ChildRun best(const std::vector<std::string> &argv, int runs)
{
    ChildRun b;
    for (int i = 0; i < runs; ++i) {
        ChildRun r = runChild(argv);
        if (r.wall >= 0 && (b.wall < 0 || r.wall < b.wall))
            b.wall = r.wall;
        if (r.wall >= 0 && (b.cpu == 0 || r.cpu < b.cpu))
            b.cpu = r.cpu;
        b.peakKiB = std::max(b.peakKiB, r.peakKiB);
    }
    return b;
}

void compareWithMdbExport(const std::string &self)
{
    struct stat st;
    ::stat(kFile.c_str(), &st);
    std::printf("file: %s (%.1f MiB, %d rows)\n", kFile.c_str(), st.st_size / 1048576.0, kRows);
    // JET_TOOL is a compile-time path to this project's command-line tool. It runs five times, as
    // does mdb-export below.
    ChildRun ours = best({JET_TOOL, "export", kFile, "orvane2001"}, 5);
    ChildRun theirs = best({"mdb-export", kFile, "orvane2001"}, 5);
    std::printf("jet export:  wall %.3f s, cpu %.3f s, peak %ld KiB\n", ours.wall, ours.cpu, ours.peakKiB);
    // When mdb-export is not installed, execvp fails, every run exits 127, and wall stays -1.
    if (theirs.wall >= 0)
        std::printf("mdb-export:  wall %.3f s, cpu %.3f s, peak %ld KiB\n"
                    "mdb-export / jet export: %.2fx wall, %.2fx cpu\n",
                    theirs.wall, theirs.cpu, theirs.peakKiB, theirs.wall / ours.wall,
                    theirs.cpu / ours.cpu);
    else
        std::printf("mdb-export: not available\n");
    // Runs this same binary in its `--first-row` mode, so the peak memory is that of a process
    // that only opens the file and reads one row.
    ChildRun first = best({self, "--first-row"}, 3);
    std::printf("open + first row of SELECT * (own process): wall %.1f ms, peak %ld KiB\n\n",
                first.wall * 1000, first.peakKiB);
    std::fflush(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    // Child mode used by compareWithMdbExport: opens the file, reads the first row of SELECT * and
    // exits.
    if (argc > 1 && std::string(argv[1]) == "--first-row") {
        auto db = jet::Database::open(kFile);
        auto rs = db->query("SELECT * FROM orvane2001");
        benchmark::DoNotOptimize(rs->current());
        return 0;
    }
    // Child mode started by main itself, so building the table happens in another process.
    if (argc > 1 && std::string(argv[1]) == "--build") {
        buildFile();
        return 0;
    }
    // Built in a child so that this process stays small for the memory figures.
    runChild({"/proc/self/exe", "--build"});
    compareWithMdbExport("/proc/self/exe");
    // The two child modes return before this point, so only normal runs parse Google Benchmark
    // flags.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
