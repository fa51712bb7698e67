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

    // Advisory lock on `length` bytes from `start` (length 0: to the end of
    // any file). tryLock returns false when another holder has a
    // conflicting lock; it never waits. Asking again for a range this File
    // already holds converts the lock (shared <-> exclusive). unlock
    // releases what this File holds in the range (no-op without a lock).
    // A file system without working locks throws Error(Io) with a text
    // starting "file locking is not available".
    virtual bool tryLock(LockKind kind, std::uint64_t start, std::uint64_t length) = 0;
    virtual void unlock(std::uint64_t start, std::uint64_t length) = 0;
    // Whether another holder has a lock that a lock of `kind` on the range
    // would conflict with; takes nothing. Memory files: never.
    virtual bool lockedElsewhere(LockKind kind, std::uint64_t start, std::uint64_t length);
    // The whole file.
    bool tryLock(LockKind kind) { return tryLock(kind, 0, 0); }
    void unlock() { unlock(0, 0); }

    virtual bool writable() const = 0;
    // Whether `path` still names this file (false once it was replaced by
    // a rename, or removed). Memory files: always true.
    virtual bool sameFileAs(const std::string &path);
    // True for a read-only view of an earlier state (journal/journal.h).
    virtual bool isSnapshot() const { return false; }
    // Path for messages; "" for memory files.
    virtual std::string path() const = 0;
};

// Opens an existing regular file. Throws Error(NotFound) when it does not
// exist, Error(ReadOnly) when write access is asked and refused, Error(Io)
// otherwise; a pipe, device or folder is refused at once (Io, "not a
// regular file"), without waiting for a writer at the other end of a pipe.
std::unique_ptr<File> openPosixFile(const std::string &path, bool writable);

// Creates (or empties) a file for writing. Throws Error(Io) / Error(ReadOnly).
std::unique_ptr<File> createPosixFile(const std::string &path);

// A File held in memory, for tests and fuzzing. Locks always succeed.
std::unique_ptr<File> makeMemoryFile(std::vector<std::uint8_t> bytes = {},
                                     bool writable = true);

// Whole-content helper for tests: reads everything a File holds.
std::vector<std::uint8_t> readAll(File &f);

} // namespace jet::io
