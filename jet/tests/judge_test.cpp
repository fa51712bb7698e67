// A long random sequence of inserts, updates and deletes on copies of real
// files, played against an in-memory model; then the engine's own reader
// and check, mdb-export (mdbtools) and mdb-reader (npm) must all agree with
// the model. Judges that are not installed are skipped with a note.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <unistd.h>

#include "db/database_impl.h"
#include "jet/create.h"
#include "jet/jet.h"
#include "write/writer.h"

namespace fs = std::filesystem;
using namespace jet;

namespace {

using Fields = std::vector<std::optional<std::string>>;  // model columns, in order
using Table = std::map<std::int64_t, Fields>;            // by the id column

// Describes one table to exercise. The fixture is a path under the test data, or an absolute path;
// the model follows the listed columns, each with its own length limit.
struct Setup {
    const char *fixture;
    const char *table;
    const char *idColumn;
    std::vector<const char *> columns;   // text and memo columns the model follows
    std::vector<std::size_t> limits;     // longest value per column (characters)
    const char *uniqueColumn;            // values made unique per row, or nullptr
    bool wide;                           // characters above U+00FF allowed
    // Number of random inserts, updates and deletes to play.
    int ops;
};

// Builds a random string by joining whole pieces until the target length is reached. Characters
// are counted as UTF-8 code points, and the result never exceeds limit.
std::string pick(std::mt19937 &rng, std::size_t limit, bool wide)
{
    static const char *pieces[] = {"réparation", " ", "écran", "Cœur", "l'Église", "« tiroir »", "\r\n", "€", "ça",
                                   "\"quoted\"", "a,b", "Zoé", "x", "1234", "Œnothèque", "À"};
    static const char *widePieces[] = {"Ω", "Жук", "中文", "Ā", "ŉ"};
    std::uniform_int_distribution<std::size_t> len(0, limit);
    // One time in four the target ranges up to limit; otherwise it is cut to at most min(limit,
    // 40). For example, with limit 5000 and a draw of 3217, the short case gives 3217 % 41 = 19
    // characters, so most values are short but long memos still occur.
    const std::size_t want = len(rng) % (rng() % 4 == 0 ? limit + 1 : std::min<std::size_t>(limit, 40) + 1);
    std::string s;
    std::size_t chars = 0;
    while (chars < want) {
        // A wide piece is chosen one time in six when wide is set. The moduli 5 and 16 are the
        // sizes of the two piece arrays.
        const char *p = (wide && rng() % 6 == 0) ? widePieces[rng() % 5] : pieces[rng() % 16];
        std::size_t n = 0;
        // Counts every byte that is not a continuation byte (10xxxxxx). For example, "Œnothèque"
        // is 11 bytes but counts as 9 characters.
        for (const char *q = p; *q; ++q) n += (static_cast<unsigned char>(*q) & 0xC0) != 0x80;
        // A piece that would go over the limit ends the string rather than being skipped, so
        // values can come out shorter than the target.
        if (chars + n > limit) break;
        s += p;
        chars += n;
    }
    return s;
}

// Runs a shell command and returns its standard output. If popen fails, the output is empty and
// *status is left untouched; otherwise *status receives pclose's wait status, so 0 means the
// command exited with 0.
std::string run(const std::string &command, int *status = nullptr)
{
    std::string out;
    FILE *f = ::popen(command.c_str(), "r");
    if (!f) return out;
    std::array<char, 65536> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) out.append(buf.data(), n);
    const int rc = ::pclose(f);
    if (status) *status = rc;
    return out;
}

// Single quotes make the shell pass a path as one argument even if it contains spaces.
std::string quoted(const std::string &s) { return "'" + s + "'"; }

// RFC 4180 records as mdb-export writes them.
std::vector<std::vector<std::string>> parseCsv(const std::string &text)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool inQuotes = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            // Inside quotes, a doubled quote stands for one literal quote. Commas, CR and LF
            // inside quotes stay in the field, so memo text holding "\r\n" comes through whole.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') { field += '"'; ++i; }
            else if (c == '"') inQuotes = false;
            else field += c;
        } else if (c == '"') {
            inQuotes = true;
            any = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\n') {
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else if (c != '\r' || any) {
            field += c;
        }
    }
    // A last row without a closing newline is still kept, while a final empty line adds nothing.
    if (!row.empty() || !field.empty()) { row.push_back(field); rows.push_back(row); }
    return rows;
}

// Turns each pair of hex digits back into one byte; a trailing odd digit is ignored. Hex text
// contains no tabs or newlines, so encoded values cannot break the line format parsed below.
std::string unhex(const std::string &h)
{
    std::string s;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return s;
}

std::string describe(const Table &t, std::int64_t id)
{
    auto it = t.find(id);
    if (it == t.end()) return "(missing)";
    std::string s;
    for (const auto &f : it->second) s += (f ? "\"" + *f + "\"" : "NULL") + " ";
    return s;
}

// Compares a judge's table with the model; `emptyIsNull` for judges that
// cannot tell the two apart (CSV).
void expectSame(const char *judge, const Table &model, const Table &seen, bool emptyIsNull)
{
    // Row count is checked on its own, because the loop below walks only the model's ids and would
    // never notice extra rows in the judge.
    EXPECT_EQ(seen.size(), model.size()) << judge << ": row count";
    int reported = 0;
    for (const auto &[id, fields] : model) {
        auto it = seen.find(id);
        bool same = it != seen.end();
        // same starts false when the id is missing from the judge, and that skips the column loop.
        for (std::size_t i = 0; same && i < fields.size(); ++i) {
            std::optional<std::string> a = fields[i], b = it->second[i];
            if (emptyIsNull) {
                if (a && a->empty()) a.reset();
                if (b && b->empty()) b.reset();
            }
            same = a == b;
        }
        // At most three differing rows are reported per judge. The message names the last
        // differing column, because each later match overwrites diff.
        if (!same && reported++ < 3) {
            std::string diff = "(missing)";
            if (it != seen.end())
                for (std::size_t i = 0; i < fields.size(); ++i)
                    if (fields[i] != it->second[i])
                        diff = "column " + std::to_string(i) + ": model " + (fields[i] ? "\"" + *fields[i] + "\"" : "NULL") +
                               " judge " + (it->second[i] ? "\"" + *it->second[i] + "\"" : "NULL");
            ADD_FAILURE() << judge << ": row " << id << " " << diff;
        }
    }
}

// Reads the table through the engine's own reader into model form. It supplies both the starting
// model and the first judge.
Table fromOurReader(const std::string &path, const Setup &s)
{
    auto db = Database::open(path, OpenMode::ReadOnly);
    const TableInfo &info = db->table(s.table);
    Table t;
    auto rs = db->query(s.table);
    if (rs->empty()) return t;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        const Row &r = rs->current();
        // The id column must read as a 64-bit integer, otherwise std::get throws.
        const auto id = std::get<std::int64_t>(r[static_cast<std::size_t>(info.columnIndex(s.idColumn))]);
        Fields f;
        for (const char *c : s.columns) {
            const Value &v = r[static_cast<std::size_t>(info.columnIndex(c))];
            // The followed columns are text or memo, so every non-null value holds a string.
            f.push_back(isNull(v) ? std::nullopt : std::optional<std::string>(std::get<std::string>(v)));
        }
        t[id] = f;
    }
    return t;
}

// Turns a judge's rows into model form. The first row holds the column names, and columns are
// looked up by name so their order in the judge does not matter.
Table fromRows(const std::vector<std::vector<std::optional<std::string>>> &rows, const Setup &s)
{
    Table t;
    if (rows.empty()) return t;
    const auto &head = rows.front();
    auto col = [&](const char *name) {
        for (std::size_t i = 0; i < head.size(); ++i)
            if (head[i] && *head[i] == name) return i;
        ADD_FAILURE() << "judge lacks column " << name;
        // A missing column records a failure and falls back to column 0 so the comparison can
        // still run, and it will report mismatches.
        return std::size_t{0};
    };
    const std::size_t idc = col(s.idColumn);
    std::vector<std::size_t> cols;
    for (const char *c : s.columns) cols.push_back(col(c));
    for (std::size_t r = 1; r < rows.size(); ++r) {
        // Rows of the wrong width or with a null id are reported and skipped.
        if (rows[r].size() != head.size() || !rows[r][idc]) { ADD_FAILURE() << "malformed judge row " << r; continue; }
        Fields f;
        for (std::size_t c : cols) f.push_back(rows[r][c]);
        t[std::stoll(*rows[r][idc])] = f;
    }
    return t;
}

void play(const Setup &s, unsigned seed)
{
    const fs::path dir = fs::temp_directory_path() / ("jet-judge-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / fs::path(s.fixture).filename()).string();
    // An absolute path names a file made for the test rather than a fixture.
    const std::string source =
        s.fixture[0] == '/' ? std::string(s.fixture) : std::string(ORVANE_TESTDATA) + "/fixtures/" + s.fixture;
    // The run works on a copy, so the fixture itself never changes.
    fs::copy_file(source, path, fs::copy_options::overwrite_existing);

    // The model starts from the rows already in the file, so existing rows must also come through
    // unchanged for every judge.
    Table model = fromOurReader(path, s);
    // Bookmark for each row by id, kept because update and remove address rows by bookmark.
    std::map<std::int64_t, Bookmark> where;
    {
        auto db = Database::open(path, OpenMode::ReadOnly);
        auto rs = db->query(s.table);
        const int idc = db->table(s.table).columnIndex(s.idColumn);
        if (!rs->empty())
            for (rs->moveFirst(); !rs->eof(); rs->moveNext())
                where[std::get<std::int64_t>(rs->current()[static_cast<std::size_t>(idc)])] = rs->bookmark();
    }

    // A fixed seed makes each test replay the same sequence of operations.
    std::mt19937 rng(seed);
    int inserts = 0, updates = 0, deletes = 0, unique = 0;
    {
        auto opened = Database::open(path, OpenMode::ReadWrite);
        // The cast to the implementation gives access to its writer, so durability can be switched
        // off for speed.
        auto &db = static_cast<db::DatabaseImpl &>(*opened);
        db.writer().setDurable(false);  // durability is the crash test's subject
        const int idc = db.table(s.table).columnIndex(s.idColumn);
        for (int i = 0; i < s.ops; ++i) {
            // r chooses the operation: below 55 is an insert (55%), 55 to 84 an update (30%) and
            // 85 to 99 a delete (15%). An empty model always inserts, because an update or delete
            // needs a row.
            const int r = static_cast<int>(rng() % 100);
            FieldValues values;
            Fields fields(s.columns.size());
            for (std::size_t c = 0; c < s.columns.size(); ++c) {
                std::optional<std::string> v;
                // Each column is left null one time in five.
                if (rng() % 5) v = pick(rng, s.limits[c], s.wide);
                if (s.uniqueColumn && std::string(s.columns[c]) == s.uniqueColumn)
                    v = "u" + std::to_string(unique++) + (rng() % 2 ? "é" : "");
                // When the table has a unique column, an empty string in any column is stored as
                // null instead.
                if (v && v->empty() && s.uniqueColumn) v.reset();
                fields[c] = v;
                values[s.columns[c]] = v;
            }
            if (r < 55 || model.empty()) {
                const Bookmark b = db.insert(s.table, values);
                // values never set the id column, so the id the engine assigned is read back from
                // the new row.
                const auto id = std::get<std::int64_t>(db.read(s.table, b)[static_cast<std::size_t>(idc)]);
                model[id] = fields;
                where[id] = b;
                ++inserts;
            } else {
                auto it = model.begin();
                // Picks a row uniformly among those in the model.
                std::advance(it, static_cast<long>(rng() % model.size()));
                const std::int64_t id = it->first;
                if (r < 85) {
                    // Change some of the columns only.
                    FieldValues some;
                    for (std::size_t c = 0; c < s.columns.size(); ++c)
                        if (rng() % 2) { some[s.columns[c]] = values[s.columns[c]]; it->second[c] = fields[c]; }
                    db.update(s.table, where[id], some);
                    ++updates;
                } else {
                    db.remove(s.table, where[id]);
                    model.erase(it);
                    where.erase(id);
                    ++deletes;
                }
            }
        }
    }
    // Prints a summary line only; the checks follow.
    std::printf("[ judge    ] %s: %d inserts, %d updates, %d deletes, %zu rows\n", s.fixture, inserts, updates,
                deletes, model.size());

    // The engine: its reader, its check and its dump.
    expectSame("engine reader", model, fromOurReader(path, s), false);
    int status = 0;
    // check must exit with 0; its output becomes the failure message when it does not.
    const std::string problems = run(std::string(JET_TOOL) + " check " + quoted(path), &status);
    EXPECT_EQ(status, 0) << problems;
    // The dump output is thrown away; only the exit status is checked.
    run(std::string(JET_TOOL) + " dump " + quoted(path) + " > /dev/null", &status);
    EXPECT_EQ(status, 0) << "jet dump failed";

    // mdbtools.
    if (run("command -v mdb-export").empty()) {
        std::printf("[ judge    ] mdb-export not installed: skipped\n");
    } else {
        const auto csv = parseCsv(run("mdb-export " + quoted(path) + " " + quoted(s.table)));
        std::vector<std::vector<std::optional<std::string>>> rows;
        for (const auto &r : csv) {
            std::vector<std::optional<std::string>> o;
            for (const auto &f : r) o.emplace_back(f);
            rows.push_back(o);
        }
        // CSV writes null and empty text the same way, so the comparison treats them as equal.
        expectSame("mdb-export", model, fromRows(rows, s), true);
    }

    // mdb-reader.
    const std::string judges = std::string(ORVANE_TESTDATA) + "/../tools/judges";
    if (!fs::exists(judges + "/node_modules/mdb-reader") || run("command -v node").empty()) {
        std::printf("[ judge    ] mdb-reader not installed: skipped\n");
    } else {
        // The script writes one line per row, header row included, with tab-separated fields: "-"
        // for null and hex text otherwise. This is why the column names are also decoded before
        // fromRows matches them.
        const std::string out = run("node " + quoted(judges + "/mdbreader-rows.mjs") + " " + quoted(path) + " " + quoted(s.table));
        std::vector<std::vector<std::optional<std::string>>> rows;
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            std::vector<std::optional<std::string>> o;
            std::size_t from = 0;
            for (;;) {
                const std::size_t tab = line.find('\t', from);
                const std::string f = line.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
                o.push_back(f == "-" ? std::nullopt : std::optional<std::string>(unhex(f)));
                if (tab == std::string::npos) break;
                from = tab + 1;
            }
            rows.push_back(o);
        }
        expectSame("mdb-reader", model, fromRows(rows, s), false);
    }
    // Removes the working directory along with the changed copy.
    fs::remove_all(dir);
}

} // namespace

TEST(Judges, RandomWritesAgreeWithTheModelJet4)
{
    // A Jet 4 file with wide characters allowed and no unique column; the limits follow the column
    // sizes, and seed and operation count are fixed.
    play({"orvane/plain/orvane2001v3.mdb", "tablep", "id",
          {"emetteurp", "numseriepret", "clientp", "motifp", "nomauteurp", "rdzvp"},
          {255, 60, 3000, 9000, 50, 70}, nullptr, true, 1200},
         20261213);
}

TEST(Judges, RandomWritesAgreeWithTheModelJet3)
{
    // A Jet 3 file in which CategoryName is made unique on every insert; wide characters are off.
    play({"real/nwind.mdb", "Categories", "CategoryID", {"CategoryName", "Description"}, {15, 5000}, "CategoryName",
          false, 700},
         1997);
}

TEST(Judges, RandomWritesAgreeWithTheModelOnACreatedFile)
{
    // A file the engine built from nothing: rows, long memos and indexes
    // written by the builder, one index added by a rebuild, then changed by
    // the writer.
    const fs::path dir = fs::temp_directory_path() / ("jet-judge-created-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "cree.mdb").string();
    // Builds a new file with one table, its rows and its indexes; the id value is left empty in
    // each row.
    DatabaseBuilder b;
    b.addTable({"appels",
                {{"id", ColumnType::Long, 0, false, true},
                 {"nomclientAp", ColumnType::Text, 255},
                 {"motifAppel", ColumnType::Memo},
                 {"numdeserieAp", ColumnType::Text, 80},
                 {"nomauteurg", ColumnType::Text, 50},
                 {"jour", ColumnType::DateTime},
                 {"regle", ColumnType::Boolean}},
                {{"PrimaryKey", {"id"}, true, false}, {"nomclientAp", {"nomclientAp"}}}});
    std::mt19937 rng(5);
    // 300 rows whose numdeserieAp values run from "s100000" to "s100299". All are distinct, so the
    // unique index added below can be built.
    for (int i = 0; i < 300; ++i)
        b.addRow("appels", {std::monostate{}, pick(rng, 255, true), pick(rng, 6000, true),
                            "s" + std::to_string(100000 + i), std::string("yann"), DateTime{38000.0 + i}, i % 2 == 0});
    b.write(file, true);
    executeDdl(file, "CREATE UNIQUE INDEX numdeserieAp ON appels (numdeserieAp)");
    // numdeserieAp is the unique column, so new values "u<n>" cannot clash with the builder's "s…"
    // values.
    play({file.c_str(), "appels", "id", {"nomclientAp", "motifAppel", "numdeserieAp", "nomauteurg"},
          {255, 6000, 80, 50}, "numdeserieAp", true, 1200},
         2004);
    fs::remove_all(dir);
}
