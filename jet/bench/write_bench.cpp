// Write benchmarks on a copy of the service database: inserts, updates and
// deletes on `tablep`, one by one with every write synced (journal and
// file), and as one batch (one journalled, synced commit). Reports rows/s.
// JET_BENCH_ROWS sets the number of rows (default 10000).
//
// BM_InsertSyncedBeside/R/W/P: synced inserts one by one (a fifth of the
// rows) while R other processes read the same file (each step: one
// screenful, the first 50 rows of the table, in one read transaction, then
// a pause of P ms; 0: flat out) and W other processes insert into it.
// /0/0/0 is the lone writer to compare with; "others/s" is the steps per
// second of the other processes. (With two cores, two readers flat out
// leave the writer less than a core.)
//
// BM_BatchAtSize/N: on a file whose `tablep` already holds N rows (made once
// and kept in the build folder), one batch inserts, then updates, then
// deletes kStepRows rows and is rolled back, so the file stays as it was.
// Reports the CPU time per row of each step: a write must not cost more as
// the table grows, apart from the index descent. BM_BatchOnBuiltAtSize/N
// does the same on a table of N rows made by the database builder, whose
// free-page map lists nearly every data page.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <iostream>
#include <cstdlib>
#include <memory>
#include <thread>
#include <filesystem>
#include <unistd.h>

#include "db/database_impl.h"
#include "jet/create.h"
#include "jet/jet.h"
#include "write/writer.h"
#include "concurrent.h"

namespace fs = std::filesystem;
using namespace jet;

namespace {

int rows()
{
    const char *e = std::getenv("JET_BENCH_ROWS");
    return e ? std::max(1, std::atoi(e)) : 10000;
}

std::string freshCopy()
{
    const fs::path dir = fs::path(JET_BENCH_DIR) / "write";
    fs::create_directories(dir);
    const std::string path = (dir / ("tablep-" + std::to_string(::getpid()) + ".mdb")).string();
    fs::copy_file(std::string(ORVANE_TESTDATA) + "/fixtures/orvane/plain/orvane2001v3.mdb", path,
                  fs::copy_options::overwrite_existing);
    fs::remove(path + "-journal");
    return path;
}

FieldValues loan(int i)
{
    return {{"emetteurp", "sylvie"},
            {"naccordp", "A" + std::to_string(10000 + i)},
            {"dateaccordp", "12/03/2002"},
            {"clientp", "Boulangerie Martin\r\n12 rue de la République\r\n69003 Lyon"},
            {"materielp", "Balance Mettler BC-" + std::to_string(i % 97)},
            {"numseriepret", "SN-" + std::to_string((i * 7919) % 100000)},
            {"motifp", "Prêt pendant la réparation de la balance du client."},
            {"nomauteurp", "nathalie"}};
}

void report(benchmark::State &state, int n)
{
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}

// Runs `n` inserts and returns their bookmarks (setup for updates and deletes).
std::vector<Bookmark> seed(Database &db, int n)
{
    auto &w = static_cast<db::DatabaseImpl &>(db).writer();
    std::vector<Bookmark> out;
    w.beginBatch(false);
    for (int i = 0; i < n; ++i) out.push_back(w.insert("tablep", loan(i)));
    w.commitBatch();
    return out;
}

// Times `body(db, writer, bookmarks)` on a fresh copy of the file, once per
// iteration; with `seeded`, `n` rows are inserted first (untimed) and their
// bookmarks handed to the body. Copying, opening and cleaning up stay out of
// the measure.
template <class Body>
void timeOnFreshCopy(benchmark::State &state, bool seeded, Body body)
{
    const int n = rows();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshCopy();
        auto db = Database::open(path, OpenMode::ReadWrite);
        auto &w = static_cast<db::DatabaseImpl &>(*db).writer();
        const std::vector<Bookmark> made = seeded ? seed(*db, n) : std::vector<Bookmark>{};
        state.ResumeTiming();
        body(*db, w, made);
        state.PauseTiming();
        db.reset();
        fs::remove(path);
        state.ResumeTiming();
    }
    report(state, n);
}

FieldValues loanChange(int i)
{
    return {{"retourmathsp", "oui"}, {"numseriepret", "SN-U" + std::to_string(i)}};
}

void BM_InsertSyncedOneByOne(benchmark::State &state)
{
    timeOnFreshCopy(state, false, [](Database &db, write::Writer &, const std::vector<Bookmark> &) {
        for (int i = 0, n = rows(); i < n; ++i) db.insert("tablep", loan(i));
    });
}

void BM_InsertOneBatch(benchmark::State &state)
{
    timeOnFreshCopy(state, false, [](Database &, write::Writer &w, const std::vector<Bookmark> &) {
        w.beginBatch(true);
        for (int i = 0, n = rows(); i < n; ++i) w.insert("tablep", loan(i));
        w.commitBatch();
    });
}

void BM_UpdateSyncedOneByOne(benchmark::State &state)
{
    timeOnFreshCopy(state, true, [](Database &db, write::Writer &, const std::vector<Bookmark> &made) {
        for (std::size_t i = 0; i < made.size(); ++i) db.update("tablep", made[i], loanChange(static_cast<int>(i)));
    });
}

void BM_UpdateOneBatch(benchmark::State &state)
{
    timeOnFreshCopy(state, true, [](Database &, write::Writer &w, const std::vector<Bookmark> &made) {
        w.beginBatch(true);
        for (std::size_t i = 0; i < made.size(); ++i) w.update("tablep", made[i], loanChange(static_cast<int>(i)));
        w.commitBatch();
    });
}

void BM_DeleteSyncedOneByOne(benchmark::State &state)
{
    timeOnFreshCopy(state, true, [](Database &db, write::Writer &, const std::vector<Bookmark> &made) {
        for (const Bookmark &b : made) db.remove("tablep", b);
    });
}

void BM_DeleteOneBatch(benchmark::State &state)
{
    timeOnFreshCopy(state, true, [](Database &, write::Writer &w, const std::vector<Bookmark> &made) {
        w.beginBatch(true);
        for (const Bookmark &b : made) w.remove("tablep", b);
        w.commitBatch();
    });
}

void BM_InsertSyncedBeside(benchmark::State &state)
{
    const int readers = static_cast<int>(state.range(0)), writers = static_cast<int>(state.range(1));
    const int paceMs = static_cast<int>(state.range(2));
    const int n = std::max(1, rows() / 5);
    double others = 0;
    int busy = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshCopy();
        auto db = Database::open(path, OpenMode::ReadWrite);
        bench::Beside reading(readers, [&] {
            auto mine = std::make_shared<std::unique_ptr<Database>>(Database::open(path));
            return std::function<void()>([mine, paceMs] {
                {
                    auto oneState = (*mine)->beginRead();
                    auto rs = (*mine)->openTable("tablep");
                    for (int i = 0; i < 50 && !rs->eof(); ++i, rs->moveNext())
                        benchmark::DoNotOptimize(rs->current());
                }
                if (paceMs) std::this_thread::sleep_for(std::chrono::milliseconds(paceMs));
            });
        });
        bench::Beside writing(writers, [&] {
            auto mine = std::make_shared<std::unique_ptr<Database>>(Database::open(path, OpenMode::ReadWrite));
            auto i = std::make_shared<int>(100000);
            return std::function<void()>([mine, i] { (*mine)->insert("tablep", loan((*i)++)); });
        });
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            for (;;) {
                try {
                    db->insert("tablep", loan(i));
                    break;
                } catch (const Error &e) {
                    if (e.code() != ErrorCode::Busy) throw;
                    ++busy;
                }
            }
        }
        state.PauseTiming();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::uint64_t steps = 0;
        for (auto s : reading.stop()) steps += s;
        for (auto s : writing.stop()) steps += s;
        others = static_cast<double>(steps) / seconds;
        db.reset();
        fs::remove(path);
        fs::remove(path + "-counter");
        state.ResumeTiming();
    }
    report(state, n);
    state.counters["others/s"] = others;
    state.counters["busy"] = busy;
}

constexpr int kStepRows = 2000;

double cpuSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// `<kind>-rows-<n>.mdb` in the build folder. On first use, `make()` writes
// the file under another name and returns that name; it is then renamed
// into place, so an interrupted run leaves no half-made file behind.
template <class Make>
std::string cachedFile(const std::string &kind, int n, Make make)
{
    const fs::path dir = fs::path(JET_BENCH_DIR) / "write";
    fs::create_directories(dir);
    const fs::path path = dir / (kind + "-rows-" + std::to_string(n) + ".mdb");
    if (fs::exists(path)) return path.string();
    std::cerr << "making " << path.string() << "...\n";
    fs::rename(make(), path);
    return path.string();
}

// The service database with `n` more rows in `tablep`.
std::string tableOfSize(int n)
{
    return cachedFile("tablep", n, [n] {
        const std::string tmp = freshCopy();
        {
            auto db = Database::open(tmp, OpenMode::ReadWrite);
            auto &w = static_cast<db::DatabaseImpl &>(*db).writer();
            constexpr int kChunk = 20000;
            for (int done = 0; done < n; done += kChunk) {
                w.beginBatch(false);
                for (int i = done; i < std::min(n, done + kChunk); ++i) w.insert("tablep", loan(i));
                w.commitBatch();
            }
        }
        fs::remove(tmp + "-journal");
        fs::remove(tmp + "-counter");
        return tmp;
    });
}

// A table of `n` rows built in one go by the database builder (every data
// page with some room left is in the table's free-page map).
std::string builtOfSize(int n)
{
    return cachedFile("built", n, [n] {
        jet::DatabaseBuilder b;
        b.addTable({"appels",
                    {{"id", ColumnType::Long, 0, false, true},
                     {"client", ColumnType::Text, 255},
                     {"serie", ColumnType::Text, 40},
                     {"motif", ColumnType::Memo}},
                    {{"PrimaryKey", {"id"}, true, false}, {"serie", {"serie"}}}});
        for (int i = 0; i < n; ++i)
            b.addRow("appels", {std::monostate{}, "Crêperie n° " + std::to_string(i % 977), "K320-" + std::to_string(1000000 + i),
                                std::string(i % 3 ? "Écran noir à l'allumage." : std::string(300, 'm'))});
        const std::string tmp = (fs::path(JET_BENCH_DIR) / "write" / "built.part").string();
        b.write(tmp, true);
        return tmp;
    });
}

FieldValues call(int i)
{
    return {{"client", "Crêperie n° " + std::to_string(i % 977)}, {"serie", "K320-" + std::to_string(1000000 + i)},
            {"motif", std::string(i % 3 ? "Écran noir à l'allumage." : std::string(300, 'm'))}};
}

// Inserts, updates and deletes kStepRows rows of `table` in one batch that
// is rolled back, and reports the CPU time per row of each step.
void batchSteps(benchmark::State &state, const std::string &path, const std::string &table, int first,
                FieldValues (*fresh)(int), FieldValues (*change)(int))
{
    double insertCpu = 0, updateCpu = 0, deleteCpu = 0;
    for (auto _ : state) {
        auto db = Database::open(path, OpenMode::ReadWrite);
        auto &w = static_cast<db::DatabaseImpl &>(*db).writer();
        std::vector<Bookmark> made;
        w.beginBatch(false);
        double t0 = cpuSeconds();
        for (int i = 0; i < kStepRows; ++i) made.push_back(w.insert(table, fresh(first + i)));
        double t1 = cpuSeconds();
        insertCpu += t1 - t0;
        for (std::size_t i = 0; i < made.size(); ++i) w.update(table, made[i], change(static_cast<int>(i)));
        t0 = cpuSeconds();
        updateCpu += t0 - t1;
        for (const Bookmark &b : made) w.remove(table, b);
        deleteCpu += cpuSeconds() - t0;
        w.rollbackBatch();
    }
    const double perRow = 1e6 / (static_cast<double>(state.iterations()) * kStepRows);
    state.counters["insert_cpu_us/row"] = insertCpu * perRow;
    state.counters["update_cpu_us/row"] = updateCpu * perRow;
    state.counters["delete_cpu_us/row"] = deleteCpu * perRow;
}

void BM_BatchAtSize(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    batchSteps(state, tableOfSize(n), "tablep", n, loan, loanChange);
}

void BM_BatchOnBuiltAtSize(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    batchSteps(state, builtOfSize(n), "appels", n, call,
               [](int i) { return FieldValues{{"serie", "U-" + std::to_string(i)}}; });
}

} // namespace

BENCHMARK(BM_BatchAtSize)->Arg(10000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchOnBuiltAtSize)->Arg(10000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertSyncedBeside)->Args({0, 0, 0})->Args({1, 0, 0})->Args({2, 0, 0})->Args({1, 0, 10})->Args({2, 0, 10})
    ->Args({0, 2, 0})->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InsertOneBatch)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpdateOneBatch)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeleteOneBatch)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InsertSyncedOneByOne)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpdateSyncedOneByOne)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeleteSyncedOneByOne)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
