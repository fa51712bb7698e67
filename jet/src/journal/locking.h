// How several processes share one database file.
//
// Locks: open-file-description byte-range locks (see io/file.h) on bytes
// that hold no data, above the range Access itself locks (up to
// 0x6FF800FF), so that a copy of Access sharing the file never takes them
// for its own and a server that enforces locks strictly never refuses a
// read of a page:
//
//   kPendingByte  a writer about to commit holds it exclusively, so that no
//                 new reader starts meanwhile (writers are not starved);
//                 readers only test it (F_OFD_GETLK), never hold it;
//   kReservedByte held exclusively by the one writer preparing a change;
//                 readers go on reading the committed state meanwhile;
//   kSharedRange  every reader holds it shared while it reads; a writer
//                 holds it exclusively only while it writes pages.
//
// Every wait is bounded (LockState::waitMs); past it the caller gets
// Error(Busy) and nothing was changed. The kernel drops the locks of a
// process that dies, so a killed program never leaves the file locked.
//
// Change counter: a commit bumps a counter kept in a small file beside the
// database ("FILE-counter": magic, a random number chosen when the file is
// made, the count), under the exclusive lock, before any page changes. A
// reader compares it, under its shared lock, with the value it saw last
// time and drops what it cached when it differs. The .mdb itself is left
// as Access and other readers expect it (Access has no spare header field
// for this; see section 1.2 of the format notes).
#pragma once

#include <cstdint>
#include <string>

#include "io/file.h"

namespace jet::journal {

constexpr std::uint64_t kLockBase = 0x7A000000u;
constexpr std::uint64_t kPendingByte = kLockBase;
constexpr std::uint64_t kReservedByte = kLockBase + 1;
constexpr std::uint64_t kSharedStart = kLockBase + 2;
constexpr std::uint64_t kSharedLength = 510;
constexpr std::uint64_t kLockLength = 2 + kSharedLength;

constexpr int kDefaultLockWaitMs = 3000;

// Bounded waits; each throws Error(Busy) when the lock stays taken.
void lockShared(io::File &f, int waitMs);
void lockReserved(io::File &f, int waitMs);
// Pending, then the shared range exclusively (readers finish first). On a
// timeout the pending byte is let go again.
void lockExclusive(io::File &f, int waitMs);
// Back from exclusive: to a shared read lock when `keepShared`, else none.
void unlockExclusive(io::File &f, bool keepShared);
void unlockShared(io::File &f);
void unlockReserved(io::File &f);
// Everything this File holds on the lock bytes.
void unlockAll(io::File &f);

// The change counter. `nonce` changes whenever the counter file is made
// anew, so a deleted and re-made counter never repeats an old value.
struct ChangeStamp {
    std::uint64_t nonce = 0;
    std::uint64_t count = 0;
    bool operator==(const ChangeStamp &) const = default;
};

std::string counterPathFor(const std::string &databasePath);
// {0, 0} when there is no counter file yet (or it cannot be read).
ChangeStamp readStamp(const std::string &counterPath);
// Adds one (making the file when missing, with the database's mode and
// group); the caller holds the exclusive lock. Throws Io / ReadOnly.
ChangeStamp bumpStamp(const std::string &counterPath, const std::string &databasePath);

// Gives a new file beside the database the database's permission bits and
// group, so that every desk allowed to write the database can write it
// too. Best effort.
void matchDatabaseMode(int fd, const std::string &databasePath);

// Removes "FILE.tmp-XXXXXX" files a killed rebuild left beside the
// database. The caller holds the write lock (no rebuild is running).
void removeRebuildLeftovers(const std::string &databasePath);

// Test hook: the first time the process reaches a point the environment
// names in JET_TEST_PAUSE (a comma-separated list), it writes one byte to the descriptor JET_TEST_PAUSE_FD names
// ("WRITE_FD,READ_FD") and waits for one byte on the other before going on.
// Does nothing otherwise.
void pausePoint(const char *name);

} // namespace jet::journal
