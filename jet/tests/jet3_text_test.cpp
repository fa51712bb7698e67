// Jet 3 text is stored in the file's own code page: what the writer stores
// reads back as written, and a character the code page cannot hold is
// refused rather than stored as something else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "io/file.h"
#include "jet/jet.h"
#include "journal/journal.h"
#include "page/header.h"
#include "page/pager.h"
#include "util/bytes.h"
#include "write/writer.h"

#include "test_util.h"

namespace fs = std::filesystem;
using namespace jet;

namespace {

using Bytes8 = std::vector<std::uint8_t>;

class Scratch : public test::FixtureCopy {
public:
    explicit Scratch(const std::string &fixture) : FixtureCopy(fixture, "jet-jet3text") {}
    void write(const Bytes8 &b) const
    {
        std::ofstream out(path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // Sets the code page in the (masked) header of a Jet 3 file.
    void setCodePage(std::uint16_t number) const
    {
        Bytes8 b = bytes();
        page::maskHeader(b.data(), 2048, Format::Jet3);
        util::put16(b.data() + 0x3C, number);
        page::maskHeader(b.data(), 2048, Format::Jet3);
        write(b);
    }
};

bool contains(const Bytes8 &hay, const Bytes8 &needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

std::string text(const Value &v) { return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "?"; }

const char *kTable1 = "real/testV1997.mdb";  // Table1: A TEXT(50) key, B TEXT(100)
const char *kNwind = "real/nwind.mdb";       // Categories: Description MEMO

// Inserts one row through the writer's value form (no typed-text checks in
// front of it), the way statements and record sources end up writing.
Bookmark insertValues(const std::string &path, const std::string &table, const write::ValueMap &values)
{
    page::Pager pager(io::openPosixFile(path, true));
    write::Writer w(pager, path);
    return w.insertValues(table, values);
}

} // namespace

TEST(Jet3Text, StoredInTheFileCodePageOrRefused)
{
    const std::string longMemo = [] {
        std::string s;
        for (int i = 0; i < 40; ++i) s += "Crème brûlée, œuf, « guillemets » — ";
        return s;
    }();
    struct Case {
        const char *fixture;
        std::uint16_t codePage;  // 0: the fixture's own (1252)
        const char *table;
        write::ValueMap values;
        const char *column;      // read back
        Bytes8 stored;           // bytes the value must appear as in the file
        const char *refusal;     // non-null: Conversion whose text holds this
    };
    const Case cases[] = {
        {kTable1, 0, "Table1", {{"A", std::string("Zoé")}, {"B", std::string("Œuvre à 5 € — ÿ")}}, "B",
         {0x8C, 'u', 'v', 'r', 'e', ' ', 0xE0, ' ', '5', ' ', 0x80, ' ', 0x97, ' ', 0xFF}, nullptr},
        {kNwind, 0, "Categories", {{"CategoryName", std::string("Desserts2")}, {"Description", longMemo}},
         "Description", {'C', 'r', 0xE8, 'm', 'e', ' ', 'b', 'r', 0xFB, 'l', 0xE9, 'e'}, nullptr},
        // Bytes 81, 8D, 90 (and 8F, 9D) are undefined in 1252: nothing reads them back.
        {kTable1, 0, "Table1", {{"A", std::string("k")}, {"B", std::string("a\xC2\x81z")}}, nullptr, {}, "U+0081"},
        {kTable1, 0, "Table1", {{"A", std::string("k")}, {"B", std::string("a\xC2\x8Dz")}}, nullptr, {}, "U+008D"},
        {kTable1, 0, "Table1", {{"A", std::string("\xC2\x90")}}, nullptr, {}, "U+0090"},
        {kTable1, 0, "Table1", {{"A", std::string("k")}, {"B", std::string("Łódź")}}, nullptr, {}, "U+0141 'Ł'"},
        {kNwind, 0, "Categories", {{"CategoryName", std::string("x")}, {"Description", longMemo + "字"}}, nullptr,
         {}, "U+5B57 '字'"},
        // A Central European file keeps its own letters, and refuses 1252's.
        {kTable1, 1250, "Table1", {{"A", std::string("k")}, {"B", std::string("Łódź ščř")}}, "B",
         {0xA3, 0xF3, 'd', 0x9F, ' ', 0x9A, 0xE8, 0xF8}, nullptr},
        {kTable1, 1250, "Table1", {{"A", std::string("k")}, {"B", std::string("Ÿ")}}, nullptr, {},
         "U+0178 'Ÿ' cannot be stored in code page 1250"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " code page " + std::to_string(c.codePage) +
                     (c.refusal ? std::string(" refusing ") + c.refusal : std::string(" storing")));
        Scratch copy(c.fixture);
        if (c.codePage) copy.setCodePage(c.codePage);
        const Bytes8 before = copy.bytes();
        if (c.refusal) {
            try {
                insertValues(copy.path(), c.table, c.values);
                ADD_FAILURE() << "insert accepted";
            } catch (const Error &e) {
                EXPECT_EQ(e.code(), ErrorCode::Conversion) << e.what();
                EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
            }
            EXPECT_TRUE(copy.bytes() == before) << "the file changed";
            EXPECT_FALSE(fs::exists(journal::journalPathFor(copy.path())));
            continue;
        }
        const Bookmark b = insertValues(copy.path(), c.table, c.values);
        EXPECT_TRUE(contains(copy.bytes(), c.stored));
        // Read back by the reader, which takes the code page from the header.
        auto db = Database::open(copy.path(), OpenMode::ReadOnly);
        EXPECT_EQ(db->codePage(), c.codePage ? c.codePage : 1252);
        const int col = db->table(c.table).columnIndex(c.column);
        ASSERT_GE(col, 0);
        EXPECT_EQ(text(db->read(c.table, b)[static_cast<std::size_t>(col)]), text(c.values.at(c.column)));
    }
}

// The typed-text form (record sources) ends in the same encoder: what the
// file's code page cannot hold is refused, and what it holds goes in, on a
// 1250 file as on a 1252 one.
TEST(Jet3Text, TypedTextFollowsTheFileCodePage)
{
    struct Case {
        std::uint16_t codePage;  // 0: the fixture's own (1252)
        const char *text;
        bool stored;
    };
    const Case cases[] = {
        {0, "\xC2\x81", false}, {0, "\xC2\x8D", false}, {0, "\xC2\x8F", false},
        {0, "\xC2\x90", false}, {0, "\xC2\x9D", false}, {0, "Łódź", false},
        {1250, "Łódź", true},    {1250, "Ÿ", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in code page " + std::to_string(c.codePage ? c.codePage : 1252));
        Scratch copy(kTable1);
        if (c.codePage) copy.setCodePage(c.codePage);
        const Bytes8 before = copy.bytes();
        auto db = Database::open(copy.path(), OpenMode::ReadWrite);
        if (c.stored) {
            const Bookmark b = db->insert("Table1", {{"A", std::string("k")}, {"B", std::string(c.text)}});
            const int col = db->table("Table1").columnIndex("B");
            EXPECT_EQ(text(db->read("Table1", b)[static_cast<std::size_t>(col)]), c.text);
            continue;
        }
        try {
            db->insert("Table1", {{"A", std::string("k") + c.text}});
            ADD_FAILURE() << "insert accepted";
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), ErrorCode::Conversion) << e.what();
        }
        db.reset();
        EXPECT_TRUE(copy.bytes() == before) << "the file changed";
    }
}
