/*
 * Tests the two file backends and how each reports errors. The in-memory file reads short at its
 * end, grows when written past its size, and can be made to refuse writes. The POSIX file reports
 * a missing path as NotFound and supports exclusive and shared locks between separate handles.
 * Failures surface as jet::Error, whose code() the tests check.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "io/file.h"
#include "jet/error.h"

using namespace jet;

TEST(MemoryFile, ReadsShortAtEndAndGrowsOnWrite)
{
    auto f = io::makeMemoryFile({1, 2, 3});
    std::uint8_t buf[8] = {};
    // Asking for 8 bytes at offset 1 of a 3-byte file returns the 2 that exist. Reads at or past
    // the end return 0 rather than throwing.
    EXPECT_EQ(f->readAt(1, buf, 8), 2u);
    EXPECT_EQ(buf[0], 2);
    EXPECT_EQ(f->readAt(3, buf, 8), 0u);
    EXPECT_EQ(f->readAt(100, buf, 8), 0u);
    const std::uint8_t w[2] = {9, 9};
    // Writing 2 bytes at offset 5 of a 3-byte file extends it to 7 bytes. truncate(2) then keeps
    // only the first two.
    f->writeAt(5, w, 2);
    EXPECT_EQ(f->size(), 7u);
    f->truncate(2);
    EXPECT_EQ(io::readAll(*f), (std::vector<std::uint8_t>{1, 2}));
}

TEST(MemoryFile, ReadOnlyRefusesWrites)
{
    auto f = io::makeMemoryFile({1}, false);
    const std::uint8_t w = 0;
    try {
        f->writeAt(0, &w, 1);
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), ErrorCode::ReadOnly);
    }
}

TEST(PosixFile, MissingFileIsNotFound)
{
    try {
        io::openPosixFile("/nonexistent/dir/x.mdb", false);
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(e.code(), ErrorCode::NotFound);
    }
}

TEST(PosixFile, WriteReadAndExclusiveLockExcludesSecondOpen)
{
    // mkstemp only reserves a unique name here. Its descriptor is closed at once, and
    // createPosixFile reopens the file by that name.
    char name[] = "/tmp/jet_io_testXXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        auto a = io::createPosixFile(name);
        const char msg[] = "hello";
        a->writeAt(10, msg, 5);
        a->sync();
        EXPECT_EQ(a->size(), 15u);
        char back[5];
        EXPECT_EQ(a->readAt(10, back, 5), 5u);
        EXPECT_EQ(std::string(back, 5), "hello");

        auto b = io::openPosixFile(name, true);
        // While a holds the exclusive lock, the second handle b cannot take a shared one. After a
        // unlocks, b's shared lock in turn blocks a's exclusive request.
        ASSERT_TRUE(a->tryLock(io::LockKind::Exclusive));
        EXPECT_FALSE(b->tryLock(io::LockKind::Shared));
        a->unlock();
        EXPECT_TRUE(b->tryLock(io::LockKind::Shared));
        EXPECT_FALSE(a->tryLock(io::LockKind::Exclusive));
    }
    std::remove(name);
}
