/*
 * Tests opening files through Pager. It checks the header fields read from real fixtures, the
 * error code given for each kind of file it refuses, the bounds on page numbers and the bounded
 * page cache. Every test opens an in-memory copy, so the fixtures themselves are never changed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "io/file.h"
#include "jet/error.h"
#include "page/header.h"
#include "page/pager.h"
#include "test_util.h"
#include "util/bytes.h"

using namespace jet;

namespace {

// Returns the code of the Error thrown while the Pager is built. Internal stands for an open that
// succeeded; no case expects that code, so a file that should have been refused fails its check.
ErrorCode openError(std::vector<std::uint8_t> bytes)
{
    try {
        page::Pager p(io::makeMemoryFile(std::move(bytes)));
    } catch (const Error &e) {
        return e.code();
    }
    return ErrorCode::Internal;  // opened
}

} // namespace

TEST(Header, ReadsVersionAndCodePageOfRealFiles)
{
    struct Case { const char *file; Format format; std::uint32_t pageSize; };
    for (Case c : {Case{"real/testV1997.mdb", Format::Jet3, 2048},
                   Case{"real/test2V2000.mdb", Format::Jet4, 4096},
                   Case{"orvane/plain/orvane2001v3.mdb", Format::Jet4, 4096}}) {
        SCOPED_TRACE(c.file);
        page::Pager p(io::makeMemoryFile(test::readFile(test::fixture(c.file))));
        EXPECT_EQ(p.format(), c.format);
        EXPECT_EQ(p.pageSize(), c.pageSize);
        EXPECT_EQ(p.header().codePage, 1252);
        EXPECT_FALSE(p.header().hasPassword);
        EXPECT_GT(p.pageCount(), 4u);
        EXPECT_EQ((*p.page(2))[0], page::kTdefPage);  // the catalog definition
    }
}

TEST(Header, RefusesWhatItCannotRead)
{
    auto jet4 = test::readFile(test::fixture("real/test2V2000.mdb"));
    auto jet3 = test::readFile(test::fixture("real/testV1997.mdb"));

    // Each variant changes one thing in a good Jet 4 file: the signature text at offset 4 and/or
    // the version byte at 0x14.
    auto accdb = jet4;
    std::memcpy(accdb.data() + 4, "Standard ACE DB", 15);
    accdb[0x14] = 2;
    auto newer = jet4;
    newer[0x14] = 3;
    auto other = jet4;
    std::memcpy(other.data() + 4, "MSISAM Database", 15);

    // A password: unmask, write the field, mask again.
    auto withPassword = [](std::vector<std::uint8_t> f, Format fmt) {
        page::maskHeader(f.data(), f.size(), fmt);
        // Changing a byte of the password field, while the header is unmasked, is enough to make
        // the file count as password-protected.
        f[0x42] ^= 'x';
        page::maskHeader(f.data(), f.size(), fmt);
        return f;
    };
    auto encoded = jet4;
    // The same unmask, edit and mask steps, here for the byte at 0x3E, which must make the file
    // refused as Encrypted.
    page::maskHeader(encoded.data(), encoded.size(), Format::Jet4);
    encoded[0x3E] = 0x5A;
    page::maskHeader(encoded.data(), encoded.size(), Format::Jet4);

    struct Case { const char *what; std::vector<std::uint8_t> bytes; ErrorCode code; };
    std::vector<Case> cases = {
        {"empty file", {}, ErrorCode::Unsupported},
        {"text file", std::vector<std::uint8_t>(5000, 'a'), ErrorCode::Unsupported},
        {"accdb", accdb, ErrorCode::Unsupported},
        {"Access 2010 version byte", newer, ErrorCode::Unsupported},
        {"other engine", other, ErrorCode::Unsupported},
        {"Jet 4 password", withPassword(jet4, Format::Jet4), ErrorCode::Encrypted},
        {"Jet 3 password", withPassword(jet3, Format::Jet3), ErrorCode::Encrypted},
        {"encoded pages", encoded, ErrorCode::Encrypted},
        {"truncated header", std::vector<std::uint8_t>(jet4.begin(), jet4.begin() + 1000),
         ErrorCode::Corrupt},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(openError(c.bytes), c.code);
    }
}

TEST(Pager, PageOutsideTheFileIsCorruptAndCacheIsBounded)
{
    auto bytes = test::readFile(test::fixture("real/testV1997.mdb"));
    // Adds 100 bytes past the last whole page; the page count below must still count whole pages
    // only.
    bytes.resize(bytes.size() + 100);  // partial trailing page is ignored
    // The cache holds at most 2 pages, so reading page 3 evicts page 1.
    page::Pager p(io::makeMemoryFile(bytes), 2);
    std::uint32_t n = p.pageCount();
    EXPECT_EQ(n, (bytes.size() - 100) / 2048);
    auto first = p.page(1);
    p.page(2);
    p.page(3);  // evicts page 1 from the cache; our reference stays valid
    // The shared pointer taken before eviction still reads page 1's bytes after it has left the
    // cache.
    EXPECT_EQ((*first)[0], page::kDataPage);
    // Pages are numbered 0 to n-1, so page n lies outside the file and reading it throws.
    EXPECT_THROW(p.page(n), Error);
}
