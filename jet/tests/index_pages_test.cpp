// Index pages the writer produces on Jet 3 files: entries written whole
// (prefix length 0, as Access writes its node pages), every key still found
// after the inserts split leaves and grow node pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "db/database_impl.h"
#include "index/index_lookup.h"
#include "index/index_writer.h"
#include "jet/jet.h"
#include "test_util.h"
#include "write/layout.h"
#include "write/writer.h"

namespace fs = std::filesystem;
using namespace jet;

namespace {

constexpr std::size_t kJet3Page = 2048;
constexpr std::size_t kJet3Prefix = 0x14;

struct Case {
    const char *fixture;
    const char *table;
    const char *keyColumn;   // text column an index leads with
    const char *keyFormat;   // printf format of the inserted keys
    const char *otherColumn; // another text column, given a value too
    int rows;
};

std::string format(const char *fmt, int i)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, i);
    return buf;
}

bool isIndexPage(const std::uint8_t *p) { return (p[0] == 0x03 || p[0] == 0x04) && p[1] == 0x01; }

// Inserts the case's rows; returns every key of the table, old and new.
std::set<std::string> insertRows(const std::string &path, const Case &c, int from)
{
    std::set<std::string> keys;
    auto opened = Database::open(path, OpenMode::ReadWrite);
    auto &db = static_cast<db::DatabaseImpl &>(*opened);
    db.writer().setDurable(false);
    for (int i = from; i < from + c.rows; ++i)
        db.insert(c.table, {{c.keyColumn, format(c.keyFormat, i)}, {c.otherColumn, format("écran %d", i % 7)}});
    const int kc = db.table(c.table).columnIndex(c.keyColumn);
    auto rs = db.query(c.table);
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        keys.insert(std::get<std::string>(rs->current()[static_cast<std::size_t>(kc)]));
    return keys;
}

// Every key leads to its one row through the index.
void expectEveryKeyFound(const std::vector<std::uint8_t> &file, const Case &c, const std::set<std::string> &keys)
{
    auto db = db::openDatabase(io::makeMemoryFile(file), c.fixture, OpenMode::ReadOnly);
    auto def = db->definition(db->entry(c.table));
    const int kc = def->info(c.table, false).columnIndex(c.keyColumn);
    std::size_t found = 0;
    for (const std::string &key : keys) {
        auto rows = index::lookupText(db->pager(), *def, kc, key);
        ASSERT_TRUE(rows.has_value());
        ASSERT_EQ(rows->size(), 1u) << key;
        const auto row = db->read(c.table, rows->front());
        EXPECT_EQ(std::get<std::string>(row[static_cast<std::size_t>(kc)]), key);
        ++found;
    }
    EXPECT_EQ(found, keys.size());
}

// Rewrites every Jet 3 index page with two or more entries the way earlier
// versions of the writer did: entries after the first drop the leading key
// bytes that the first and last keys share. Returns how many pages changed.
int sharePrefixes(std::vector<std::uint8_t> &file)
{
    const write::Layout l = write::layoutFor(Format::Jet3);
    int changed = 0;
    for (std::size_t off = 0; off + kJet3Page <= file.size(); off += kJet3Page) {
        std::vector<std::uint8_t> page(file.begin() + static_cast<long>(off),
                                       file.begin() + static_cast<long>(off + kJet3Page));
        if (!isIndexPage(page.data()) || page[l.idxPrefix] != 0)
            continue;
        const index::NodePage ip = index::decodeIndexPage(l, page);
        if (ip.entries.size() < 2)
            continue;
        const auto &a = ip.entries.front().key, &b = ip.entries.back().key;
        std::size_t n = 0;
        while (n < a.size() && n < b.size() && a[n] == b[n] && n < 255) ++n;
        if (n == 0)
            continue;
        std::fill(page.begin() + l.idxMask, page.end(), 0);
        page[l.idxPrefix] = static_cast<std::uint8_t>(n);
        std::size_t at = 0;
        for (std::size_t i = 0; i < ip.entries.size(); ++i) {
            const index::Entry &e = ip.entries[i];
            std::vector<std::uint8_t> bytes(e.key.begin() + static_cast<long>(i ? n : 0), e.key.end());
            for (int shift : {16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(e.page >> shift));
            bytes.push_back(e.row);
            if (!ip.leaf)
                for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(e.child >> shift));
            std::copy(bytes.begin(), bytes.end(), page.begin() + l.idxEntries + static_cast<long>(at));
            at += bytes.size();
            page[l.idxMask + at / 8] |= static_cast<std::uint8_t>(1u << (at % 8));
        }
        const std::size_t freeSpace = kJet3Page - l.idxEntries - at;
        page[2] = static_cast<std::uint8_t>(freeSpace);
        page[3] = static_cast<std::uint8_t>(freeSpace >> 8);
        std::copy(page.begin(), page.end(), file.begin() + static_cast<long>(off));
        ++changed;
    }
    return changed;
}

class Scratch {
public:
    explicit Scratch(const std::string &fixture)
        : dir_(fs::temp_directory_path() / ("jet-index-pages-" + std::to_string(::getpid())))
    {
        fs::create_directories(dir_);
        path_ = (dir_ / fs::path(fixture).filename()).string();
        fs::copy_file(test::fixture(fixture), path_, fs::copy_options::overwrite_existing);
    }
    ~Scratch() { fs::remove_all(dir_); }
    const std::string &path() const { return path_; }

private:
    fs::path dir_;
    std::string path_;
};

} // namespace

TEST(IndexPages, Jet3InsertsWriteWholeEntriesAndEveryKeyIsFound)
{
    // Table1's indexes start as Access left them, all uncompressed;
    // nwind's Customers has an Access leaf that shares a prefix.
    for (const Case c : {Case{"real/testV1997.mdb", "Table1", "A", "réparation %04d", "B", 700},
                         Case{"real/nwind.mdb", "Customers", "CustomerID", "Z%04d", "CompanyName", 500}}) {
        SCOPED_TRACE(c.fixture);
        Scratch scratch(c.fixture);
        const auto before = test::readFile(scratch.path());
        const auto keys = insertRows(scratch.path(), c, 0);

        // Every index page the inserts wrote or rewrote has prefix length 0.
        const auto after = test::readFile(scratch.path());
        ASSERT_EQ(after.size() % kJet3Page, 0u);
        int written = 0, nodes = 0;
        for (std::size_t off = 0; off < after.size(); off += kJet3Page) {
            const std::uint8_t *p = after.data() + off;
            const bool changed = off >= before.size() || !std::equal(p, p + kJet3Page, before.data() + off);
            if (!changed || !isIndexPage(p))
                continue;
            ++written;
            nodes += p[0] == 0x03;
            EXPECT_EQ(p[kJet3Prefix], 0) << "index page " << off / kJet3Page;
            EXPECT_EQ(p[kJet3Prefix + 1], p[0] == 0x03 ? 1 : 0) << "node marker, page " << off / kJet3Page;
        }
        EXPECT_GT(nodes, 0) << "the inserts did not split any index page";
        EXPECT_GT(written, 4);

        expectEveryKeyFound(after, c, keys);
        std::printf("[ index    ] %s: %zu keys, %d index pages written (%d nodes)\n", c.fixture, keys.size(),
                    written, nodes);
    }
}

TEST(IndexPages, PagesThatSharePrefixesAreStillReadAndRewritten)
{
    // Files written by earlier versions keep their prefixed pages: the
    // reader finds every key through them, and later inserts rewrite them.
    const Case c{"real/testV1997.mdb", "Table1", "A", "réparation %04d", "B", 400};
    Scratch scratch(c.fixture);
    insertRows(scratch.path(), c, 0);
    auto file = test::readFile(scratch.path());
    ASSERT_GT(sharePrefixes(file), 4);
    {
        std::ofstream out(scratch.path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    auto db = Database::open(scratch.path(), OpenMode::ReadOnly);
    std::set<std::string> keys;
    const auto kc = static_cast<std::size_t>(db->table(c.table).columnIndex(c.keyColumn));
    auto rs = db->query(c.table);
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        keys.insert(std::get<std::string>(rs->current()[kc]));
    db.reset();
    expectEveryKeyFound(file, c, keys);

    const auto more = insertRows(scratch.path(), c, c.rows);
    EXPECT_EQ(more.size(), keys.size() + static_cast<std::size_t>(c.rows));
    expectEveryKeyFound(test::readFile(scratch.path()), c, more);
}
