// New databases built from nothing, judged by independent readers:
// mdbtools (mdb-ver, mdb-tables, mdb-schema, mdb-export, mdb-prop) and the
// npm package mdb-reader.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "jet/create.h"
#include "jet/database.h"
#include "create/rebuild.h"
#include "jet/error.h"
#include "test_util.h"

namespace fs = std::filesystem;
using namespace jet;

namespace {

// status stays -1 when the command cannot be started or does not end through a normal exit.
struct Output {
    int status = -1;
    std::string text;
};

// Runs a shell command; returns its exit status and standard output.
Output run(const std::string &command)
{
    Output out;
    // Reads only standard output. Callers that need error text append 2>&1 to the command.
    FILE *p = ::popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.text.append(buf.data(), n);
    int st = ::pclose(p);
    // pclose gives a wait status, which is decoded into the exit code, or -1 if the shell was
    // killed by a signal.
    out.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// Wraps a string in single quotes for the shell, replacing each ' with '\''. For example, it's
// becomes 'it'\''s'.
std::string quote(const std::string &s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string judgeScript()
{
    return std::string(ORVANE_TESTDATA) + "/../tools/judges/mdbreader-json.mjs";
}

bool haveMdbReader()
{
    return fs::exists(std::string(ORVANE_TESTDATA) + "/../tools/judges/node_modules/mdb-reader");
}

// mdb-reader's view of a file, as JSON text (dates in UTC, i.e. as stored).
std::string mdbReaderJson(const std::string &path, bool system = false)
{
    // TZ=UTC keeps the JavaScript reader from shifting stored dates into the local zone. stderr is
    // merged so a failure's message appears in the returned text.
    Output o = run("TZ=UTC node " + quote(judgeScript()) + " " + quote(path) + (system ? " --system" : "")
                   + " 2>&1");
    EXPECT_EQ(o.status, 0) << o.text;
    return o.text;
}

// The engine's own integrity check: maps, index trees and entries, counts.
void expectSound(const std::string &file)
{
    // A sound file makes the tool print exactly ok and exit 0, and both are checked.
    Output o = run(std::string(JET_TOOL) + " check " + quote(file) + " 2>&1");
    EXPECT_EQ(o.status, 0) << o.text;
    EXPECT_EQ(o.text, "ok\n");
}

class CreateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test name and process id go into the directory name, so tests and concurrent
        // processes get separate directories. remove_all clears anything left by a crashed earlier
        // run.
        dir_ = fs::temp_directory_path() / ("jet-create-" + std::to_string(::getpid()) + "-"
                                            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string &name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// Eleven columns, one of each supported type plus a second Long. id is the autonumber column, the
// case with two autonumbers below depends on this. The ref index is unique, which the
// duplicate-key case relies on.
TableDef clientsTable()
{
    return TableDef{"clients",
                    {{"id", ColumnType::Long, 0, false, true},
                     {"nom", ColumnType::Text, 50},
                     {"notes", ColumnType::Memo},
                     {"prix", ColumnType::Money},
                     {"quand", ColumnType::DateTime},
                     {"payé", ColumnType::Boolean},
                     {"poids", ColumnType::Double},
                     {"qte", ColumnType::Int},
                     {"code", ColumnType::Byte},
                     {"taux", ColumnType::Float},
                     {"ref", ColumnType::Long}},
                    {{"PrimaryKey", {"id"}, true, false},
                     {"nom", {"nom"}},
                     {"ref", {"ref"}, false, true}}};
}

TEST_F(CreateTest, EmptyDatabaseHoldsTheSystemTablesReadersExpect)
{
    const std::string file = path("vide.mdb");
    createDatabase(file);
    expectSound(file);

    // The size must be a whole number of 4096-byte pages.
    EXPECT_EQ(fs::file_size(file) % 4096, 0u);
    EXPECT_EQ(run("mdb-ver " + quote(file)).text, "JET4\n");
    EXPECT_EQ(run("mdb-tables -1 " + quote(file)).text, "");
    // The system tables must appear in this order.
    EXPECT_EQ(run("mdb-tables -S -1 " + quote(file)).text,
              "MSysObjects\nMSysACEs\nMSysQueries\nMSysRelationships\n");
    Output props = run("mdb-prop " + quote(file) + " MSysDb");
    EXPECT_NE(props.text.find("AccessVersion: 08.50"), std::string::npos) << props.text;
    // The catalog names the containers Access looks for.
    Output catalog = run("mdb-export " + quote(file) + " MSysObjects");
    for (const char *name : {"\"Tables\"", "\"Databases\"", "\"Relationships\"", "\"MSysDb\"", "\"Forms\""})
        EXPECT_NE(catalog.text.find(name), std::string::npos) << name;

    if (!haveMdbReader()) GTEST_SKIP() << "mdb-reader not installed (scripts/deps.sh)";
    EXPECT_EQ(mdbReaderJson(file), "{\"tables\":{}}\n");
    std::string system = mdbReaderJson(file, true);
    // Both catalog tables are expected to hold 14 rows in a fresh file.
    EXPECT_NE(system.find("\"MSysObjects\":{\"rowCount\":14,"), std::string::npos) << system.substr(0, 300);
    EXPECT_NE(system.find("\"MSysACEs\":{\"rowCount\":14,"), std::string::npos) << system.substr(0, 300);
}

TEST_F(CreateTest, EveryColumnTypeReadsBackThroughBothJudges)
{
    const std::string file = path("types.mdb");
    DatabaseBuilder b;
    b.addTable(clientsTable());
    // 3000 bytes is the size the adjacent comment gives for a memo stored as one long-value row.
    const std::string longMemo(3000, 'x');     // one long-value row of its own
    const std::string chainMemo = std::string(5000, 'a') + "œ" + std::string(4000, 'b');  // several pages
    // Currency is counted in ten-thousandths, so 125000 exports as 12.5000. The date is a day
    // count with a time fraction, so 37023.5 is noon on 2001-05-12 and 0.0 is 1899-12-30.
    b.addRow("clients", {std::monostate{}, std::string("Café L'Étoile"), std::string("ligne 1\r\nligne 2"),
                         Currency{125000}, DateTime{37023.5}, true, 2.5, std::int64_t(-7), std::int64_t(255),
                         0.25, std::int64_t(10)});
    b.addRow("clients", {std::monostate{}, std::string("Fleurs & Cœurs"), longMemo, Currency{-1}, DateTime{0.0},
                         false, -1e20, std::int64_t(32767), std::int64_t(0), -0.5, std::int64_t(20)});
    // Short rows leave the remaining columns null. The Boolean still reads back false, as the JSON
    // check below shows.
    b.addRow("clients", {std::monostate{}, std::monostate{}, chainMemo});
    // After an explicit 40, the next autonumbered row gets 41.
    b.addRow("clients", {std::int64_t(40), std::string("ab")});   // explicit number, then numbering goes on
    b.addRow("clients", {std::monostate{}, std::string("€")});
    b.write(file);
    expectSound(file);

    Output schema = run("mdb-schema " + quote(file));
    for (const char *line : {"[id]\t\t\tLong Integer", "[nom]\t\t\tText (50)", "[notes]\t\t\tMemo/Hyperlink",
                             "[prix]\t\t\tCurrency", "[quand]\t\t\tDateTime", "[poids]\t\t\tDouble",
                             "[qte]\t\t\tInteger", "[code]\t\t\tByte", "[taux]\t\t\tSingle"})
        EXPECT_NE(schema.text.find(line), std::string::npos) << line << "\n" << schema.text;

    Output csv = run("mdb-export -T '%Y-%m-%d %H:%M:%S' " + quote(file) + " clients");
    std::vector<std::string> lines;
    // Splits on '\n' only, so the '\r' of the CRLF inside row 1's memo stays at the end of
    // lines[1].
    for (std::size_t at = 0, nl; (nl = csv.text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(csv.text.substr(at, nl - at));
    // Seven lines: the header, five rows, and one more because row 1's memo contains a line break.
    ASSERT_EQ(lines.size(), 7u) << csv.text;   // header, 5 rows, and the CRLF inside row 1
    EXPECT_EQ(lines[0], "id,nom,notes,prix,quand,payé,poids,qte,code,taux,ref");
    EXPECT_EQ(lines[1] + "\n" + lines[2],
              "1,\"Café L'Étoile\",\"ligne 1\r\nligne 2\",12.5000,\"2001-05-12 12:00:00\",1,2.5,-7,255,0.25,10");
    EXPECT_EQ(lines[3].substr(0, 3), "2,\"");
    // Nulls export as empty fields, while payé exports 0 because a Boolean is never null.
    EXPECT_EQ(lines[5], "40,\"ab\",,,,0,,,,,");
    EXPECT_EQ(lines[6], "41,\"€\",,,,0,,,,,");

    if (!haveMdbReader()) GTEST_SKIP() << "mdb-reader not installed (scripts/deps.sh)";
    std::string json = mdbReaderJson(file);
    EXPECT_NE(json.find("[1,\"Café L'Étoile\",\"ligne 1\\r\\nligne 2\",\"12.5000\",\"2001-05-12T12:00:00.000Z\","
                        "true,2.5,-7,255,0.25,10]"),
              std::string::npos)
        << json.substr(0, 600);
    EXPECT_NE(json.find("[2,\"Fleurs & Cœurs\",\"" + longMemo + "\",\"-0.0001\",\"1899-12-30T00:00:00.000Z\","
                        "false,-100000000000000000000,32767,0,-0.5,20]"),
              std::string::npos);
    EXPECT_NE(json.find("[3,null,\"" + chainMemo + "\",null,null,false,null,null,null,null,null]"),
              std::string::npos);
    EXPECT_NE(json.find("[41,\"€\","), std::string::npos);
}

TEST_F(CreateTest, LargeTablesUseReferenceMapsAndIndexNodes)
{
    // 700 memos of one page each push the long-value pages past what an
    // inline usage map covers, and 700 text keys need several index leaves.
    const std::string file = path("grand.mdb");
    DatabaseBuilder b;
    b.addTable(clientsTable());
    // Names count down from 700 while ids count up, so the name index does not receive its keys in
    // id order.
    const int rows = 700;
    for (int i = 0; i < rows; ++i)
        b.addRow("clients", {std::monostate{}, "Client n° " + std::to_string(rows - i),
                             std::string(1500, char('a' + i % 26)), std::monostate{}, std::monostate{}, false,
                             std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
                             std::int64_t(i)});
    b.write(file);
    // More than 700 pages, because each 1500-byte memo needs a page of its own.
    EXPECT_GT(fs::file_size(file), 700u * 4096u);
    expectSound(file);

    Output csv = run("mdb-export -H " + quote(file) + " clients | wc -l");
    EXPECT_EQ(csv.text, std::to_string(rows) + "\n");
    Output memo = run("mdb-export -H " + quote(file) + " clients | sed -n 700p");
    // Row 700 is i = 699. Its name is rows - 699 = 1, its memo letter is 'a' + 699 % 26 = 'a' + 23
    // = 'x', and its ref is 699.
    EXPECT_EQ(memo.text, "700,\"Client n° 1\",\"" + std::string(1500, char('a' + 699 % 26))
                             + "\",,,0,,,,,699\n");
    if (!haveMdbReader()) GTEST_SKIP() << "mdb-reader not installed (scripts/deps.sh)";
    std::string json = mdbReaderJson(file);
    EXPECT_NE(json.find("\"clients\":{\"rowCount\":700,"), std::string::npos);
    // The row with id 350 is i = 349. Its name is 700 - 349 = 351 and its memo letter is 'a' + 349
    // % 26 = 'l'.
    EXPECT_NE(json.find("[350,\"Client n° 351\",\"" + std::string(1500, char('a' + 349 % 26)) + "\""),
              std::string::npos);
}

TEST_F(CreateTest, RefusedWritesLeaveNoFileOrTheOldOne)
{
    const std::string existing = path("existant.mdb");
    { std::ofstream(existing) << "ancien"; }
    // Creating over an existing file must fail with Io and leave its content alone. The third
    // argument to createDatabase below allows the replacement.
    EXPECT_THROW(
        {
            try {
                createDatabase(existing);
            } catch (const Error &e) {
                EXPECT_EQ(e.code(), ErrorCode::Io);
                throw;
            }
        },
        Error);
    EXPECT_EQ(test::readText(existing), "ancien");
    createDatabase(existing, {}, true);
    EXPECT_EQ(run("mdb-ver " + quote(existing)).text, "JET4\n");

    // A unique index holding a key twice refuses the whole file.
    const std::string dup = path("doublon.mdb");
    DatabaseBuilder b;
    b.addTable(clientsTable());
    // Both rows put ref = 5 into the unique ref index, so write must throw before anything is
    // kept.
    b.addRow("clients", {std::monostate{}, std::string("a"), {}, {}, {}, false, {}, {}, {}, {}, std::int64_t(5)});
    b.addRow("clients", {std::monostate{}, std::string("b"), {}, {}, {}, false, {}, {}, {}, {}, std::int64_t(5)});
    try {
        b.write(dup);
        ADD_FAILURE() << "duplicate key accepted";
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), ErrorCode::DuplicateKey);
    }
    EXPECT_FALSE(fs::exists(dup));
    // No stray temporary file either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(CreateTest, RowsThatDoNotSuitTheirColumnsAreRefused)
{
    TableDef t = clientsTable();
    t.columns[1].required = true;   // nom NOT NULL
    struct Case {
        const char *what;
        Row row;
        ErrorCode code;
    };
    // Values follow column order: index 1 is nom (TEXT(50), NOT NULL here), index 7 is the Int
    // qte, which cannot hold 40000 because its maximum is 32767, and index 8 is the Byte code,
    // which cannot hold -1. Twelve values exceed the eleven columns. "\xC3" is a UTF-8 lead byte
    // with no continuation byte.
    const Case cases[] = {
        {"text longer than the column", {std::monostate{}, std::string(51, 'x')}, ErrorCode::TooLong},
        {"null in a required column", {std::monostate{}, std::monostate{}}, ErrorCode::Required},
        {"number in a text column", {std::monostate{}, std::int64_t(3)}, ErrorCode::Conversion},
        {"INT out of range", {std::monostate{}, std::string("a"), {}, {}, {}, false, {}, std::int64_t(40000)},
         ErrorCode::Conversion},
        {"BYTE out of range", {std::monostate{}, std::string("a"), {}, {}, {}, false, {}, {}, std::int64_t(-1)},
         ErrorCode::Conversion},
        {"broken UTF-8", {std::monostate{}, std::string("\xC3")}, ErrorCode::Conversion},
        {"too many values", Row(12, std::monostate{}), ErrorCode::Conversion},
    };
    for (const Case &c : cases) {
        DatabaseBuilder b;
        b.addTable(t);
        try {
            b.addRow("clients", c.row);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), c.code) << c.what << ": " << e.what();
        }
        // The builder stays usable and numbering is not consumed by a refusal.
        b.addRow("clients", {std::monostate{}, std::string("ok")});
        // Overwrite is allowed because each case writes the same file. An exported id of 1 shows
        // the refused row used no autonumber.
        b.write(path("ok.mdb"), true);
        EXPECT_EQ(run("mdb-export -H " + quote(path("ok.mdb")) + " clients").text, "1,\"ok\",,,,0,,,,,\n")
            << c.what;
    }
    DatabaseBuilder b;
    // A row for a table the builder does not know is refused.
    EXPECT_THROW(b.addRow("absente", {}), Error);
}

TEST_F(CreateTest, BadTableDefinitionsAreRefused)
{
    struct Case {
        const char *what;
        void (*change)(TableDef &);
        ErrorCode code;
    };
    // Each case changes a fresh copy of clientsTable. columns[2] is notes and indexes[2] is ref,
    // so renaming either to NOM clashes with nom case-insensitively. The Pièce/PIÈCE case needs
    // case folding beyond ASCII. TEXT sizes of 0 and 256 are refused, while 255 is accepted
    // elsewhere in these tests.
    const Case cases[] = {
        {"no column", [](TableDef &t) { t.columns.clear(); t.indexes.clear(); }, ErrorCode::Syntax},
        {"same column twice (case)", [](TableDef &t) { t.columns[2].name = "NOM"; }, ErrorCode::Syntax},
        {"same column twice (accented case)",
         [](TableDef &t) { t.columns[1].name = "Pièce"; t.columns[2].name = "PIÈCE"; }, ErrorCode::Syntax},
        {"empty name", [](TableDef &t) { t.columns[1].name = ""; }, ErrorCode::Syntax},
        {"name of 65 characters", [](TableDef &t) { t.name = std::string(65, 'n'); }, ErrorCode::Syntax},
        {"bracket in a name", [](TableDef &t) { t.columns[1].name = "a[b"; }, ErrorCode::Syntax},
        {"TEXT(0)", [](TableDef &t) { t.columns[1].maxChars = 0; }, ErrorCode::Syntax},
        {"TEXT(256)", [](TableDef &t) { t.columns[1].maxChars = 256; }, ErrorCode::Syntax},
        {"two autonumbers", [](TableDef &t) { t.columns[10].autoNumber = true; }, ErrorCode::Syntax},
        {"autonumber TEXT", [](TableDef &t) { t.columns[1].autoNumber = true; }, ErrorCode::Syntax},
        {"BINARY column", [](TableDef &t) { t.columns[1].type = ColumnType::Binary; }, ErrorCode::Syntax},
        {"index on a MEMO", [](TableDef &t) { t.indexes[1].columns = {"notes"}; }, ErrorCode::Syntax},
        {"index on a missing column", [](TableDef &t) { t.indexes[1].columns = {"x"}; }, ErrorCode::NoSuchColumn},
        {"two primary keys", [](TableDef &t) { t.indexes[1].primaryKey = true; }, ErrorCode::Syntax},
        {"index without column", [](TableDef &t) { t.indexes[1].columns.clear(); }, ErrorCode::Syntax},
        {"same index name twice", [](TableDef &t) { t.indexes[2].name = "NOM"; }, ErrorCode::Syntax},
    };
    for (const Case &c : cases) {
        TableDef t = clientsTable();
        c.change(t);
        DatabaseBuilder b;
        try {
            b.addTable(t);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), c.code) << c.what << ": " << e.what();
        }
    }
    DatabaseBuilder b;
    b.addTable(clientsTable());
    TableDef again = clientsTable();
    again.name = "CLIENTS";
    // Table names clash regardless of case, including accented letters, as the RÉPARATIONS case
    // shows.
    EXPECT_THROW(b.addTable(again), Error);
    again.name = "Réparations";
    b.addTable(again);
    again.name = "RÉPARATIONS";
    EXPECT_THROW(b.addTable(again), Error);
}

TEST(DdlTest, StatementsGiveTheirDefinitions)
{
    DdlStatement s = parseDdl(
        "create table [ventes 2001] (id COUNTER PRIMARY KEY, nom TEXT(80) NOT NULL, notes MEMO, "
        "n LONG, d DATETIME, ok BIT, x DOUBLE, prix CURRENCY, petit SHORT, b BYTE, r REAL, t TEXT);");
    ASSERT_EQ(s.kind, DdlStatement::Kind::CreateTable);
    EXPECT_EQ(s.table.name, "ventes 2001");
    ASSERT_EQ(s.table.columns.size(), 12u);
    struct Expected {
        ColumnType type;
        int maxChars;
        bool required, autoNumber;
    };
    // maxChars is compared only for Text columns. A bare TEXT gets 255, and COUNTER, SHORT, REAL,
    // BIT and CURRENCY map to Long autonumber, Int, Float, Boolean and Money.
    const Expected expected[] = {
        {ColumnType::Long, 255, false, true},     {ColumnType::Text, 80, true, false},
        {ColumnType::Memo, 255, false, false},    {ColumnType::Long, 255, false, false},
        {ColumnType::DateTime, 255, false, false}, {ColumnType::Boolean, 255, false, false},
        {ColumnType::Double, 255, false, false},  {ColumnType::Money, 255, false, false},
        {ColumnType::Int, 255, false, false},     {ColumnType::Byte, 255, false, false},
        {ColumnType::Float, 255, false, false},   {ColumnType::Text, 255, false, false},
    };
    for (std::size_t i = 0; i < 12; ++i) {
        const ColumnDef &c = s.table.columns[i];
        EXPECT_EQ(c.type, expected[i].type) << c.name;
        if (c.type == ColumnType::Text) EXPECT_EQ(c.maxChars, expected[i].maxChars) << c.name;
        EXPECT_EQ(c.required, expected[i].required) << c.name;
        EXPECT_EQ(c.autoNumber, expected[i].autoNumber) << c.name;
    }
    // An inline PRIMARY KEY on a column produces one index named PrimaryKey over that column.
    ASSERT_EQ(s.table.indexes.size(), 1u);
    EXPECT_TRUE(s.table.indexes[0].primaryKey);
    EXPECT_EQ(s.table.indexes[0].name, "PrimaryKey");
    EXPECT_EQ(s.table.indexes[0].columns, std::vector<std::string>{"id"});

    DdlStatement x = parseDdl("CREATE UNIQUE INDEX parNom ON clients (nom, [date vente] ASC)");
    ASSERT_EQ(x.kind, DdlStatement::Kind::CreateIndex);
    EXPECT_EQ(x.indexTable, "clients");
    EXPECT_EQ(x.index.name, "parNom");
    EXPECT_TRUE(x.index.unique);
    EXPECT_FALSE(x.index.primaryKey);
    EXPECT_EQ(x.index.columns, (std::vector<std::string>{"nom", "date vente"}));

    EXPECT_TRUE(isDdl("  create table t (a LONG)"));
    EXPECT_FALSE(isDdl("SELECT * FROM t"));
    // The keyword must stand alone, so CREATED is not taken as CREATE.
    EXPECT_FALSE(isDdl("CREATED"));

    // Each statement must fail with Syntax: a missing or empty column list, an unknown type, an
    // oversized TEXT, two primary keys, trailing text, a second statement, DESC ordering, CREATE
    // VIEW and an unclosed bracket.
    const char *bad[] = {
        "CREATE TABLE t",
        "CREATE TABLE t ()",
        "CREATE TABLE t (a BLOB)",
        "CREATE TABLE t (a TEXT(300))",
        "CREATE TABLE t (a LONG PRIMARY KEY, b LONG PRIMARY KEY)",
        "CREATE TABLE t (a LONG) extra",
        "CREATE TABLE t (a LONG; DROP TABLE u)",
        "CREATE INDEX i ON t (a DESC)",
        "CREATE INDEX i ON t ()",
        "CREATE VIEW v AS SELECT 1",
        "CREATE TABLE [t (a LONG)",
    };
    for (const char *sql : bad) {
        try {
            parseDdl(sql);
            ADD_FAILURE() << sql << ": accepted";
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), ErrorCode::Syntax) << sql << ": " << e.what();
        }
    }
}

} // namespace

namespace {

class DdlFileTest : public CreateTest {
protected:
    std::string copyFixture(const std::string &rel, const std::string &name)
    {
        const std::string to = path(name);
        // copy_file without options throws if the target exists, so each name can be used only
        // once per test.
        fs::copy_file(test::fixture(rel), to);
        return to;
    }
    static std::string dump(const std::string &file)
    {
        // stderr is not captured, so only the dump's standard output is returned and compared.
        Output o = run(std::string(JET_TOOL) + " dump " + quote(file));
        EXPECT_EQ(o.status, 0);
        return o.text;
    }
};

TEST_F(DdlFileTest, NewTablesAndIndexesOnACreatedFile)
{
    const std::string file = path("base.mdb");
    createDatabase(file);
    executeDdl(file, "CREATE TABLE clients (id COUNTER PRIMARY KEY, nom TEXT(80) NOT NULL, notes MEMO, "
                     "n LONG, d DATETIME, ok BIT, x DOUBLE, prix CURRENCY)");
    executeDdl(file, "CREATE TABLE [appels 2004] (num LONG, sujet TEXT)");
    executeDdl(file, "CREATE INDEX parNom ON clients (nom)");
    // Lowercase keywords and a differently cased table name are accepted, and [APPELS 2004] finds
    // the table created as appels 2004.
    executeDdl(file, "create unique index parNum on [APPELS 2004] (num, sujet)");
    expectSound(file);

    auto db = Database::open(file);
    // Table names come back in creation order, not sorted.
    ASSERT_EQ(db->tableNames(), (std::vector<std::string>{"clients", "appels 2004"}));
    const TableInfo &t = db->table("clients");
    ASSERT_EQ(t.columns.size(), 8u);
    EXPECT_TRUE(t.columns[0].autoNumber);
    EXPECT_EQ(t.columns[1].maxChars(), 80);
    EXPECT_EQ(t.columns[2].type, ColumnType::Memo);
    EXPECT_EQ(t.columns[7].type, ColumnType::Money);
    ASSERT_EQ(t.indexes.size(), 2u);
    EXPECT_EQ(t.indexes[0].name, "PrimaryKey");
    EXPECT_TRUE(t.indexes[0].primaryKey);
    EXPECT_EQ(t.indexes[1].name, "parNom");
    EXPECT_FALSE(t.indexes[1].unique);
    const TableInfo &a = db->table("appels 2004");
    ASSERT_EQ(a.indexes.size(), 1u);
    EXPECT_TRUE(a.indexes[0].unique);
    EXPECT_EQ(a.indexes[0].columns.size(), 2u);
    db.reset();

    EXPECT_EQ(run("mdb-tables -1 " + quote(file)).text, "clients\nappels 2004\n");
    EXPECT_NE(run("mdb-schema " + quote(file)).text.find("[nom]\t\t\tText (80)"), std::string::npos);
    if (haveMdbReader())
        EXPECT_NE(mdbReaderJson(file).find("\"appels 2004\":{\"rowCount\":0,"), std::string::npos);

    // NOT NULL is the column's Required property, kept through the rebuilds
    // of the later statements: the writer refuses a NULL, as Access would.
    auto writable = Database::open(file, OpenMode::ReadWrite);
    // One insert omits nom and the other gives it NULL. Both must be refused as Required, which
    // shows NOT NULL survived the later statements.
    for (const char *sql : {"INSERT INTO clients (n) VALUES (1)", "INSERT INTO clients (nom, n) VALUES (NULL, 1)"}) {
        try {
            writable->execute(sql);
            ADD_FAILURE() << sql << ": accepted";
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), ErrorCode::Required) << sql << ": " << e.what();
        }
    }
    EXPECT_EQ(writable->execute("INSERT INTO clients (nom) VALUES ('Café du Port')"), 1);
    // appels 2004 has no NOT NULL column, so the missing sujet goes in as null.
    EXPECT_EQ(writable->execute("INSERT INTO [appels 2004] (num) VALUES (1)"), 1);  // no NOT NULL: nulls go in
    writable.reset();
    const std::string props = run("mdb-prop " + quote(file) + " clients").text;
    EXPECT_NE(props.find("name: nom\n\tRequired: yes"), std::string::npos) << props;
    // Only nom got a Required property, so notes must have no entry in the property listing.
    EXPECT_EQ(props.find("name: notes"), std::string::npos) << props;
    expectSound(file);
}

TEST_F(DdlFileTest, FixtureDataBuiltAgainDumpsTheSame)
{
    // Files written by another program (Jackcess) with every kind of text,
    // dates and memos: their tables and rows handed to the builder give a
    // file that our reader dumps exactly as the fixture's expected dump;
    // adding a table to it (a rebuild) leaves the old tables as they were.
    for (const char *rel : {"orvane/plain/orvane2001v3.mdb", "orvane/plain/orvane2001v3b.mdb",
                            "orvane/typed/orvane2001v3.mdb", "orvane/typed/orvane2001v3b.mdb",
                            "orvane/plain-v2003/orvane2001v3.mdb"}) {
        // Each output file is named after the fixture's file name. It is removed at the end of the
        // loop body because two fixtures share a name.
        const std::string file = path(fs::path(rel).filename().string());
        {
            auto source = Database::open(test::fixture(rel));
            DatabaseBuilder b;
            const auto defs = create::userTableDefinitions(*source);
            for (const TableDef &d : defs) b.addTable(d);
            // All tables are added before any rows are copied.
            for (const TableDef &d : defs) create::copyRows(*source, b, d.name);
            b.write(file);
        }
        const std::string expected = test::readText(test::fixture(rel) + ".expected.json");
        EXPECT_EQ(dump(file), expected) << rel;
        expectSound(file);

        executeDdl(file, "CREATE TABLE zzz (a LONG)");
        std::string after = dump(file);
        // Looks for where zzz's entry starts in the dump. Cutting there and closing the array must
        // give back the earlier dump exactly, which shows zzz was added last and nothing before it
        // changed.
        std::size_t added = after.find(",\n    {\n      \"name\": \"zzz\"");
        ASSERT_NE(added, std::string::npos) << rel;
        EXPECT_EQ(after.substr(0, added) + "\n  ]\n}\n", expected) << rel;
        if (haveMdbReader()) EXPECT_NE(mdbReaderJson(file).find("\"zzz\":{\"rowCount\":0,"), std::string::npos);
        fs::remove(file);
    }
}

TEST_F(DdlFileTest, RefusedStatementsLeaveTheFileAsItWas)
{
    const std::string file = path("base.mdb");
    DatabaseBuilder b;
    b.addTable(clientsTable());
    b.addRow("clients", {std::monostate{}, std::string("Dupont")});
    // Dupont and DUPONT are different rows, but as keys they count as the same, so the unique
    // index on nom below must fail.
    b.addRow("clients", {std::monostate{}, std::string("DUPONT")});
    // Sets the autonumber counter to 10 although only two rows exist, as if rows 3 to 10 had been
    // deleted.
    b.keepAutoNumber("clients", 10);   // rows 3..10 were deleted
    b.write(file);
    const std::string accessMade = copyFixture("real/delTestV2000.mdb", "access.mdb");
    const auto before = test::readFile(file);
    const auto accessBefore = test::readFile(accessMade);

    struct Case {
        std::string file, sql;
        ErrorCode code;
    };
    // Each statement must fail with its code and leave the file byte for byte as before. The
    // statement on the copied fixture is refused with Unsupported, and the one naming a missing
    // file fails with NotFound without creating it.
    const Case cases[] = {
        {file, "CREATE UNIQUE INDEX u ON clients (nom)", ErrorCode::DuplicateKey},  // same key, other case
        {file, "CREATE INDEX i ON absente (nom)", ErrorCode::NoSuchTable},
        {file, "CREATE INDEX i ON clients (absente)", ErrorCode::NoSuchColumn},
        {file, "CREATE INDEX nom ON clients (poids)", ErrorCode::Syntax},           // index name taken
        {file, "CREATE TABLE msysobjects (a LONG)", ErrorCode::Syntax},
        {file, "CREATE TABLE t (a LONG", ErrorCode::Syntax},
        {file, "CREATE TABLE t (id COUNTER PRIMARY KEY, [Été] TEXT(10), [été] TEXT(10))", ErrorCode::Syntax},
        {accessMade, "CREATE TABLE t (a LONG)", ErrorCode::Unsupported},
        {path("absent.mdb"), "CREATE TABLE t (a LONG)", ErrorCode::NotFound},
    };
    for (const Case &c : cases) {
        try {
            executeDdl(c.file, c.sql);
            ADD_FAILURE() << c.sql << ": accepted";
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), c.code) << c.sql << ": " << e.what();
        }
    }
    EXPECT_EQ(test::readFile(file), before);
    EXPECT_EQ(test::readFile(accessMade), accessBefore);
    EXPECT_FALSE(fs::exists(path("absent.mdb")));

    // A statement that works keeps the autonumber counter past deleted rows.
    executeDdl(file, "CREATE INDEX poids ON clients (poids)");
    DatabaseBuilder check;
    auto db = Database::open(file);
    EXPECT_EQ(db->table("clients").rowCount, 2u);
    db.reset();
    const auto after = test::readFile(file);
    // Reads four little-endian bytes at 6 * 4096 + 0x14 = 24596 in the rewritten file. The test
    // requires them to equal the 10 given to keepAutoNumber.
    const std::uint32_t tdef = 6;   // first page after the system tables
    const std::uint8_t *last = after.data() + tdef * 4096 + 0x14;
    EXPECT_EQ(last[0] | last[1] << 8 | last[2] << 16 | last[3] << 24, 10);
}

} // namespace

namespace {

TEST_F(CreateTest, FullIndexPagesOfCreatedFilesSplitWhateverTheKeyLengths)
{
    // The builder fills index leaves to the brim: 30 short keys, then six
    // keys of about 500 bytes. One more long key makes the leaf split, and
    // each half must fit although the long keys all sit at one end.
    const std::string file = path("cles.mdb");
    DatabaseBuilder b;
    b.addTable({"t", {{"id", ColumnType::Long, 0, false, true}, {"nom", ColumnType::Text, 255}},
                {{"PrimaryKey", {"id"}, true, false}, {"nom", {"nom"}}}});
    std::string wide;
    // Each ж is two bytes in UTF-8, so wide is 508 bytes before the digit is added.
    for (int i = 0; i < 254; ++i) wide += "ж";
    for (int i = 0; i < 30; ++i) b.addRow("t", {std::monostate{}, "a" + std::to_string(10 + i)});
    for (int i = 0; i < 6; ++i) b.addRow("t", {std::monostate{}, wide + std::to_string(i)});
    b.write(file);
    {
        auto db = Database::open(file, OpenMode::ReadWrite);
        // wide + "9" sorts after the six long keys, so it lands at the long-key end of the full
        // leaf. "a99" then lands among the short keys.
        db->insert("t", {{"nom", wide + "9"}});
        db->insert("t", {{"nom", std::string("a99")}});
    }
    Output check = run(std::string(JET_TOOL) + " check " + quote(file));
    EXPECT_EQ(check.status, 0) << check.text;
    Output rows = run("mdb-export -H " + quote(file) + " t | wc -l");
    // 30 short rows + 6 long rows + 2 inserted rows = 38.
    EXPECT_EQ(rows.text, "38\n");
}

} // namespace

namespace {

TEST_F(CreateTest, ToolCreatesFilesAndRunsDefinitions)
{
    const std::string file = path("outil.mdb");
    const std::string jet = std::string(JET_TOOL) + " ";
    struct Step {
        std::string args;
        int status;
        std::string out;
    };
    // create refuses an existing file unless --force is given, and a misspelt option is refused
    // too. The second parNom index already exists, so it fails. INSERT prints the number of rows
    // it changed. SELECT matches 'crêperie' to Crêperie despite the difference in case and prints
    // CSV with CRLF line ends.
    const Step steps[] = {
        {"create " + quote(file), 0, "created " + file + "\n"},
        {"create " + quote(file), 1, ""},                        // never replaced without --force
        {"create " + quote(file) + " --force", 0, "created " + file + "\n"},
        {"create " + quote(file) + " --forse", 1, ""},
        {"sql " + quote(file) + " \"CREATE TABLE t (id COUNTER PRIMARY KEY, nom TEXT(20) NOT NULL)\"", 0, ""},
        {"sql " + quote(file) + " \"CREATE INDEX parNom ON t (nom)\"", 0, ""},
        {"sql " + quote(file) + " \"CREATE INDEX parNom ON t (nom)\"", 1, ""},
        {"sql " + quote(file) + " \"INSERT INTO t (nom) VALUES ('Crêperie')\"", 0, "1\n"},
        {"sql " + quote(file) + " \"SELECT * FROM t WHERE nom = 'crêperie'\"", 0, "id,nom\r\n1,Crêperie\r\n"},
    };
    for (const Step &s : steps) {
        Output o = run(jet + s.args + " 2>/dev/null");
        EXPECT_EQ(o.status, s.status) << s.args;
        // Output is compared only for steps expected to succeed, because failing steps write their
        // errors to stderr, which is discarded.
        if (s.status == 0) EXPECT_EQ(o.text, s.out) << s.args;
    }
    expectSound(file);
}

} // namespace
