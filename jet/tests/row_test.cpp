// Row layouts, long values and overflow rows on crafted pages.
#include <gtest/gtest.h>

#include "io/file.h"
#include "jet/error.h"
#include "lval/long_value.h"
#include "page/pager.h"
#include "row/row_layout.h"
#include "row/table_scan.h"
#include "test_util.h"
#include "util/bytes.h"

using namespace jet;
using Bytes8 = std::vector<std::uint8_t>;

namespace {

catalog::ColumnDef column(int number, ColumnType type, std::uint16_t fixedOffset, std::uint16_t varIndex,
                          bool fixed, std::uint16_t length = 0)
{
    catalog::ColumnDef c;
    c.column.number = number;
    c.column.type = type;
    c.column.fixedLength = fixed;
    c.column.length = length;
    c.fixedOffset = fixedOffset;
    c.varIndex = varIndex;
    return c;
}

Bytes8 le16(std::uint16_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
Bytes8 le32(std::uint32_t v) { Bytes8 b(4); util::put32(b.data(), v); return b; }
Bytes8 cat(std::initializer_list<Bytes8> parts)
{
    Bytes8 out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A data page holding `rows` (bytes and offset flags), row 0 at the page end.
Bytes8 dataPage(Format f, std::uint32_t owner, const std::vector<std::pair<Bytes8, std::uint16_t>> &rows)
{
    std::size_t size = f == Format::Jet3 ? 2048 : 4096, rc = f == Format::Jet3 ? 8 : 12;
    Bytes8 p(size, 0);
    p[0] = 1;
    p[1] = 1;
    util::put32(p.data() + 4, owner);
    util::put16(p.data() + rc, static_cast<std::uint16_t>(rows.size()));
    std::size_t end = size;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::size_t start = end - rows[i].first.size();
        std::copy(rows[i].first.begin(), rows[i].first.end(), p.begin() + start);
        util::put16(p.data() + rc + 2 + 2 * i, static_cast<std::uint16_t>(start | rows[i].second));
        end = start;
    }
    return p;
}

// A Jet 4 file: the header of a real file, then the given pages.
std::unique_ptr<page::Pager> jet4Pager(const std::vector<Bytes8> &pages)
{
    Bytes8 file = test::readFile(test::fixture("real/delTestV2000.mdb"));
    file.resize(4096);
    for (const auto &p : pages)
        file.insert(file.end(), p.begin(), p.end());
    return std::make_unique<page::Pager>(io::makeMemoryFile(file));
}

} // namespace

TEST(RowLayout, Jet4NullMaskBooleansAndAddedColumns)
{
    catalog::TableDef def;
    def.varColumns = 1;
    def.columns = {column(0, ColumnType::Boolean, 0, 0, true), column(1, ColumnType::Long, 0, 0, true, 4),
                   column(2, ColumnType::Text, 0, 0, false), column(3, ColumnType::Boolean, 0, 0, true),
                   column(4, ColumnType::Long, 4, 0, true, 4)};
    auto pager = jet4Pager({});
    value::CodePage cp;
    // count 5 | long 7 | long 9 | "hi" | EOD 14 | var0 at 10 | V=1 | mask 00111
    Bytes8 full = cat({le16(5), le32(7), le32(9), {'h', 0, 'i', 0}, le16(14), le16(10), le16(1), {0x07}});
    // A row written before columns 3 and 4 existed: count 3, mask 110.
    Bytes8 old = cat({le16(3), le32(5), le16(6), le16(6), le16(1), {0x06}});
    struct Case { const char *what; Bytes8 bytes; Row want; };
    for (const Case &c : {Case{"full row", full, {true, std::int64_t{7}, std::string("hi"), false, std::monostate{}}},
                          Case{"older row", old, {false, std::int64_t{5}, std::string(), false, std::monostate{}}}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(row::decodeRow(util::ByteView(c.bytes.data(), c.bytes.size()), def, Format::Jet4, cp, *pager),
                  c.want);
    }
    // An offset that leaves the row is Corrupt, not a read elsewhere.
    Bytes8 bad = full;
    bad[bad.size() - 5] = 0xF0;
    EXPECT_THROW(row::decodeRow(util::ByteView(bad.data(), bad.size()), def, Format::Jet4, cp, *pager), Error);
}

TEST(RowLayout, Jet3JumpTableForOffsetsPast255)
{
    catalog::TableDef def;
    def.varColumns = 2;
    def.columns = {column(0, ColumnType::Text, 0, 0, false), column(1, ColumnType::Text, 0, 1, false)};
    // count | 300 x 'a' | "xyz" | EOD 304 & FF | var1 301 & FF | var0 1 | jump: var 1 | V=2 | mask
    Bytes8 row = {2};
    row.insert(row.end(), 300, 'a');
    row.insert(row.end(), {'x', 'y', 'z', 304 & 0xFF, 301 & 0xFF, 1, 1, 2, 0x03});
    auto pager = jet4Pager({});  // only asked for long values, which this row has none of
    Row r = row::decodeRow(util::ByteView(row.data(), row.size()), def, Format::Jet3, value::CodePage(1252), *pager);
    EXPECT_EQ(r, (Row{std::string(300, 'a'), std::string("xyz")}));
}

TEST(LongValue, InlineSingleRowAndChains)
{
    // Page 1: LVAL rows. Row 0 -> row 1 -> end; row 2 a whole value; row 3 points to itself.
    Bytes8 lval = dataPage(Format::Jet4, 0x4C41564C,
                           {{cat({{1, 1, 0, 0}, {'H', 'e', 'l', 'l', 'o', ',', ' '}}), 0},
                            {cat({le32(0), {'w', 'o', 'r', 'l', 'd', '!', '#', '#'}}), 0},
                            {{'A', 'B', 'C', 'D', 'E'}, 0},
                            {cat({{3, 1, 0, 0}, {'z'}}), 0}});
    auto pager = jet4Pager({lval});
    auto header = [](std::uint32_t length, std::uint8_t kind, std::uint8_t row, std::uint32_t page) {
        return cat({le32(length | (static_cast<std::uint32_t>(kind) << 24)), {row}, {static_cast<std::uint8_t>(page), 0, 0}, le32(0)});
    };
    auto read = [&](const Bytes8 &field) {
        auto v = lval::readLongValue(*pager, util::ByteView(field.data(), field.size()));
        return std::string(v.begin(), v.end());
    };
    EXPECT_EQ(read(cat({header(3, 0x80, 0, 0), {'a', 'b', 'c'}})), "abc");
    EXPECT_EQ(read(header(4, 0x40, 2, 1)), "ABCD");
    EXPECT_EQ(read(header(13, 0x00, 0, 1)), "Hello, world!");

    struct Bad { const char *what; Bytes8 field; };
    for (const Bad &b : {Bad{"chain ends early", header(40, 0x00, 0, 1)},
                         Bad{"chain loops", header(40, 0x00, 3, 1)},
                         Bad{"single row too short", header(9, 0x40, 2, 1)},
                         Bad{"points outside the file", header(4, 0x40, 0, 77)},
                         Bad{"row beyond the page's table", header(4, 0x40, 9, 1)},
                         Bad{"longer than the file", header(0x3FFFFFFF, 0x00, 0, 1)},
                         Bad{"header cut short", Bytes8{1, 2, 3}}}) {
        SCOPED_TRACE(b.what);
        try {
            read(b.field);
            ADD_FAILURE() << "no error";
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), ErrorCode::Corrupt);
        }
    }
}

TEST(TableScan, FollowsOverflowRowsAndSkipsDeletedOnes)
{
    const std::uint32_t tdef = 9;
    auto row = [](std::uint32_t id) { return cat({le16(1), le32(id), {0x01}}); };
    // Page 1: id 1, a pointer to page 2 row 1, a deleted row, id 4.
    Bytes8 p1 = dataPage(Format::Jet4, tdef, {{row(1), 0}, {cat({{1, 2, 0, 0}, {0, 0, 0}}), 0x4000},
                                               {row(99), 0xC000}, {row(4), 0}});
    // Page 2: id 5, then the moved body of the row whose home is page 1 slot 1.
    Bytes8 p2 = dataPage(Format::Jet4, tdef, {{row(5), 0}, {row(2), 0x8000}});
    // Page 3: the owned-pages map (inline, start 0, pages 1 and 2), and a
    // page of another table the map does not list is never visited.
    Bytes8 p3 = dataPage(Format::Jet4, 0, {{cat({{0}, le32(0), {0x06, 0, 0, 0}}), 0}});
    Bytes8 stale = dataPage(Format::Jet4, tdef, {{row(666), 0}});
    auto pager = jet4Pager({p1, p2, p3, stale});

    catalog::TableDef def;
    def.tdefPage = tdef;
    def.ownedPages = {3, 0};
    def.columns = {column(0, ColumnType::Long, 0, 0, true, 4)};
    row::TableScan scan(*pager, def);
    std::vector<std::pair<std::int64_t, Bookmark>> got;
    value::CodePage cp;
    while (scan.next())
        got.push_back({std::get<std::int64_t>(row::decodeRow(scan.row(), def, Format::Jet4, cp, *pager)[0]),
                       scan.bookmark()});
    using P = std::pair<std::int64_t, Bookmark>;
    EXPECT_EQ(got, (std::vector<P>{{1, {1, 0}}, {2, {1, 1}}, {4, {1, 3}}, {5, {2, 0}}}));

    page::PageRef keep;
    EXPECT_FALSE(row::rowAtBookmark(*pager, def, {1, 2}, keep));   // deleted
    EXPECT_FALSE(row::rowAtBookmark(*pager, def, {3, 0}, keep));   // not this table's page
    EXPECT_TRUE(row::rowAtBookmark(*pager, def, {1, 1}, keep));

    // A pointer to itself is Corrupt, not a hang.
    Bytes8 loop = dataPage(Format::Jet4, tdef, {{cat({{0, 1, 0, 0}, {0, 0, 0}}), 0x4000}});
    auto loopPager = jet4Pager({loop, p2, p3});
    row::TableScan bad(*loopPager, def);
    EXPECT_THROW(bad.next(), Error);
}
