// The one way the engine touches storage.
//
// Every byte the engine reads or writes goes through a File. The database
// code never calls the operating system itself, so that tests can run on
// memory, and the writer can wrap a File with a journal or with fault
// injection without the layers above noticing.
//
// Contract:
//   * readAt fills as many bytes as exist at that offset and returns that
//     count; a short count means end of file, not an error.
//   * writeAt writes all bytes or throws; the file grows as needed.
//   * Every operating-system failure throws jet::Error(ErrorCode::Io, ...).
//   * A File is used from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jet::io {

enum class LockKind { Shared, Exclusive };

class File {
public:
    virtual ~File();

    // Reads up to n bytes at offset into buf; returns the number read.
    virtual std::size_t readAt(std::uint64_t offset, void *buf, std::size_t n) = 0;
    // Writes n bytes at offset (extends the file if needed). Throws on failure.
    virtual void writeAt(std::uint64_t offset, const void *buf, std::size_t n) = 0;
    // Makes every earlier write durable.
    virtual void sync() = 0;
    virtual std::uint64_t size() = 0;
    virtual void truncate(std::uint64_t size) = 0;

    // Advisory whole-file lock. tryLock returns false when another holder
    // has a conflicting lock; it never waits. unlock releases what this
    // File holds (no-op without a lock).
    virtual bool tryLock(LockKind kind) = 0;
    virtual void unlock() = 0;

    virtual bool writable() const = 0;
    // Path for messages; "" for memory files.
    virtual std::string path() const = 0;
};

// Opens an existing file. Throws Error(NotFound) when it does not exist,
// Error(ReadOnly) when write access is asked and refused, Error(Io) otherwise.
std::unique_ptr<File> openPosixFile(const std::string &path, bool writable);

// Creates (or empties) a file for writing. Throws Error(Io) / Error(ReadOnly).
std::unique_ptr<File> createPosixFile(const std::string &path);

// A File held in memory, for tests and fuzzing. Locks always succeed.
std::unique_ptr<File> makeMemoryFile(std::vector<std::uint8_t> bytes = {},
                                     bool writable = true);

// Whole-content helper for tests: reads everything a File holds.
std::vector<std::uint8_t> readAll(File &f);

} // namespace jet::io
