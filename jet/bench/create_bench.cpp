// Creation speed: an empty database, a table of N rows built in one go
// (rows/s, the path of `orvane-mkdb --rows N`), and a CREATE INDEX that
// rebuilds a file of N rows.
#include <benchmark/benchmark.h>

#include <string>

#include "jet/create.h"

namespace {

const std::string kDir = JET_BENCH_DIR;

// The table the creation benchmarks build: a Long `id`, five Text columns of 255 characters, one
// Memo, and three indexes, with `PrimaryKey` on `id`.
jet::TableDef callsTable()
{
    jet::TableDef t{"appels", {{"id", jet::ColumnType::Long, 0, false, true}}, {}};
    for (const char *name : {"nomclientAp", "adresseAp", "VilleAp", "telephoneAp", "numdeserieAp"})
        t.columns.push_back({name, jet::ColumnType::Text, 255});
    t.columns.push_back({"motifAppel", jet::ColumnType::Memo});
    t.indexes = {{"PrimaryKey", {"id"}, true, false},
                 {"nomclientAp", {"nomclientAp"}},
                 {"numdeserieAp", {"numdeserieAp"}}};
    return t;
}

void build(const std::string &path, int rows)
{
    jet::DatabaseBuilder b;
    b.addTable(callsTable());
    // `id` is left empty (std::monostate). Client names repeat every 977 rows, while serial
    // numbers stay distinct (K320-1000000, K320-1000001, …). When i % 3 is 0 (rows 0, 3, 6, …) the
    // Memo holds 300 'm's; every other row gets the short sentence.
    for (int i = 0; i < rows; ++i)
        b.addRow("appels", {std::monostate{}, "Crêperie n° " + std::to_string(i % 977), std::string("3 place du Bouffay"),
                            std::string("Nantes"), std::string("02 40 47 21 08"), "K320-" + std::to_string(1000000 + i),
                            std::string(i % 3 ? "Écran noir à l'allumage." : std::string(300, 'm'))});
    b.write(path, true);
}

void BM_CreateEmpty(benchmark::State &state)
{
    // An empty table list, so only the database skeleton is written, to the same path on every
    // iteration.
    for (auto _ : state) jet::createDatabase(kDir + "/create-empty.mdb", {}, true);
}
BENCHMARK(BM_CreateEmpty)->Unit(benchmark::kMillisecond);

void BM_BuildRows(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) build(kDir + "/create-rows.mdb", rows);
    // Counting every row built per iteration makes Google Benchmark report rows per second.
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_BuildRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CreateIndexRebuild(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    const std::string file = kDir + "/create-ddl.mdb";
    for (auto _ : state) {
        // Rebuilding the file is kept out of the timing, so each CREATE INDEX runs on a fresh file
        // without the `ville` index and only the DDL is measured.
        state.PauseTiming();
        build(file, rows);
        state.ResumeTiming();
        jet::executeDdl(file, "CREATE INDEX ville ON appels (VilleAp)");
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_CreateIndexRebuild)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
