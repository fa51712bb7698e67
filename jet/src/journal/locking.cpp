/*
 * Takes and releases the byte-range locks through which several processes share one database file,
 * and keeps the change counter file beside it. Every lock wait goes through within, a retry loop
 * with a growing sleep and a deadline, and a wait that runs out throws Error(Busy). The reserved
 * byte marks the one writer preparing a change. The pending byte plus the exclusive shared range
 * let a writer commit while readers stay out. bumpStamp rewrites the counter's 24 bytes (magic,
 * nonce, count) at offset 0, and readStamp reads them back, giving {0, 0} for anything it cannot
 * use.
 */
#include "journal/locking.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "jet/error.h"
#include "util/bytes.h"

namespace jet::journal {

namespace {

using Clock = std::chrono::steady_clock;

// Retries `attempt` every millisecond or so until it succeeds or the wait
// is over.
template <class F> bool within(int waitMs, F &&attempt)
{
    // The deadline is fixed before the first try, so time spent inside attempt counts against the
    // wait; with waitMs 0 there is still exactly one try.
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    // The pause doubles from 20 µs (20, 40, ... 640) and then stays at 1000 µs, so a lock freed
    // quickly is seen quickly and a long wait polls about once a millisecond.
    auto pause = std::chrono::microseconds(20);
    for (;;) {
        if (attempt()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(1000));
    }
}

// The first eight bytes of a counter file; readStamp ignores a file whose start differs.
constexpr char kCounterMagic[8] = {'J', 'E', 'T', 'C', 'N', 'T', '0', '1'};

} // namespace

void lockShared(io::File &f, int waitMs)
{
    // A reader only looks at the pending byte (it never holds it, so that
    // readers in a tight loop cannot keep a writer from taking it), and
    // steps back when a writer waits to commit.
    const bool ok = within(waitMs, [&] {
        // Testing first avoids taking the shared range at all while a writer holds pending.
        if (f.lockedElsewhere(io::LockKind::Shared, kPendingByte, 1)) return false;
        if (!f.tryLock(io::LockKind::Shared, kSharedStart, kSharedLength)) return false;
        // Tested again after locking, because a writer may have taken pending between the first
        // test and the lock; keeping the range then would make that writer wait for this reader.
        if (f.lockedElsewhere(io::LockKind::Shared, kPendingByte, 1)) {
            f.unlock(kSharedStart, kSharedLength);
            return false;
        }
        return true;
    });
    if (!ok)
        throw Error(ErrorCode::Busy, "the database is busy: another program kept it locked for writing: " + f.path() +
                                         " (try again)");
}

void lockReserved(io::File &f, int waitMs)
{
    // Readers never lock this byte, so holding it excludes other writers only.
    if (!within(waitMs, [&] { return f.tryLock(io::LockKind::Exclusive, kReservedByte, 1); }))
        throw Error(ErrorCode::Busy, "the database is busy: another program is writing to " + f.path() +
                                         " (try again)");
}

void lockExclusive(io::File &f, int waitMs)
{
    const auto start = Clock::now();
    if (!within(waitMs, [&] { return f.tryLock(io::LockKind::Exclusive, kPendingByte, 1); }))
        throw Error(ErrorCode::Busy, "the database is busy: another program is writing to " + f.path() +
                                         " (try again)");
    const int spent = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    // Both steps share one budget: with waitMs 3000 and 1200 ms spent on pending, the shared range
    // gets 1800 ms; max(0, ...) keeps the second wait from going negative, and it still makes one
    // try.
    if (!within(std::max(0, waitMs - spent),
                [&] { return f.tryLock(io::LockKind::Exclusive, kSharedStart, kSharedLength); })) {
        // Letting pending go on a timeout allows new readers to start again.
        f.unlock(kPendingByte, 1);
        throw Error(ErrorCode::Busy, "the database is busy: other programs kept reading " + f.path() +
                                         " (try again)");
    }
}

void unlockExclusive(io::File &f, bool keepShared)
{
    // Re-locking the held range as shared turns the exclusive lock into a shared one without
    // releasing it first, so no writer can take the range in between.
    if (keepShared) f.tryLock(io::LockKind::Shared, kSharedStart, kSharedLength);  // a downgrade never waits
    else f.unlock(kSharedStart, kSharedLength);
    // Pending goes last, so new readers are let in only after the range is already shared or free.
    f.unlock(kPendingByte, 1);
}

void unlockShared(io::File &f) { f.unlock(kSharedStart, kSharedLength); }
void unlockReserved(io::File &f) { f.unlock(kReservedByte, 1); }
// kLockLength is 2 + 510 = 512 bytes from kLockBase: pending, reserved and the whole shared range.
void unlockAll(io::File &f) { f.unlock(kLockBase, kLockLength); }

// For example "data.mdb" gives "data.mdb-counter".
std::string counterPathFor(const std::string &databasePath) { return databasePath + "-counter"; }

ChangeStamp readStamp(const std::string &counterPath)
{
    ChangeStamp s;
    // An empty path, a missing file or a failed open all give {0, 0}; any nonce bumpStamp chooses
    // is odd, so it is never 0.
    if (counterPath.empty()) return s;
    // O_NONBLOCK keeps the open from blocking when something other than a regular file sits at the
    // path.
    const int fd = ::open(counterPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return s;
    std::uint8_t b[24];
    const ssize_t n = ::pread(fd, b, sizeof b, 0);
    ::close(fd);
    // A short read or a wrong magic also leaves {0, 0}; the nonce is at byte 8 and the count at
    // byte 16.
    if (n == static_cast<ssize_t>(sizeof b) && std::memcmp(b, kCounterMagic, 8) == 0) {
        s.nonce = util::u64(b + 8);
        s.count = util::u64(b + 16);
    }
    return s;
}

void matchDatabaseMode(int fd, const std::string &databasePath)
{
    struct stat st;
    if (::stat(databasePath.c_str(), &st) != 0) return;
    // A uid of -1 leaves the owner unchanged, so only the group is copied from the database.
    if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Not a member of that group: the file keeps ours.
    }
    ::fchmod(fd, st.st_mode & 0666);
}

ChangeStamp bumpStamp(const std::string &counterPath, const std::string &databasePath)
{
    // Opening without O_CREAT first means `made` is set only when the second open creates the
    // file, and only then are mode and group adjusted.
    int fd = ::open(counterPath.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    bool made = false;
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(counterPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
        made = fd >= 0;
    }
    if (fd < 0) {
        const int err = errno;
        // Permission and read-only file system errors become ReadOnly, so a caller can tell them
        // apart from other I/O failures.
        if (err == EACCES || err == EROFS || err == EPERM)
            throw Error(ErrorCode::ReadOnly, "cannot write beside the database: " + counterPath);
        throw Error(ErrorCode::Io, "cannot open " + counterPath + ": " + std::strerror(err));
    }
    struct stat st;
    // A directory or device at the counter path is refused before anything is written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error(ErrorCode::Io, "not a regular file: " + counterPath);
    }
    if (made) matchDatabaseMode(fd, databasePath);
    ChangeStamp s = readStamp(counterPath);
    // A new, short or unrecognised file gives nonce 0: a fresh random 64-bit nonce with the low
    // bit forced on replaces it, and the count restarts, so the first stamp written is {nonce, 1}.
    if (s.nonce == 0) {
        std::random_device rd;
        s.nonce = (static_cast<std::uint64_t>(rd()) << 32 | rd()) | 1;
        s.count = 0;
    }
    ++s.count;
    std::uint8_t b[24];
    std::memcpy(b, kCounterMagic, 8);
    // Both numbers are stored least significant byte first: a count of 1 writes b[16] = 1 and
    // zeros in b[17..23].
    for (int i = 0; i < 8; ++i) {
        b[8 + i] = static_cast<std::uint8_t>(s.nonce >> (8 * i));
        b[16 + i] = static_cast<std::uint8_t>(s.count >> (8 * i));
    }
    const ssize_t n = ::pwrite(fd, b, sizeof b, 0);
    // errno is saved before close, which may change it.
    const int err = errno;
    ::close(fd);
    if (n != static_cast<ssize_t>(sizeof b))
        throw Error(ErrorCode::Io, "cannot write " + counterPath + ": " + std::strerror(n < 0 ? err : ENOSPC));
    return s;
}

void removeRebuildLeftovers(const std::string &databasePath)
{
    const auto slash = databasePath.find_last_of('/');
    // "/srv/a.mdb" gives folder "/srv", "/a.mdb" gives "/", and "a.mdb" gives ".".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : databasePath.substr(0, slash));
    const std::string prefix = (slash == std::string::npos ? databasePath : databasePath.substr(slash + 1)) + ".tmp-";
    DIR *d = ::opendir(folder.c_str());
    if (!d) return;
    while (const dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        // mkstemp's six characters after the prefix, nothing more.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            ::unlinkat(::dirfd(d), name.c_str(), 0);
    }
    ::closedir(d);
}

void pausePoint(const char *name)
{
    const char *points = std::getenv("JET_TEST_PAUSE");
    if (!points) return;
    // Commas around both the list and the name make only whole entries match: "a,bc" does not
    // match "b".
    const std::string list = std::string(",") + points + ",";
    if (list.find(std::string(",") + name + ",") == std::string::npos) return;
    // The flag is shared by every name, so only the first matching point in the process pauses.
    static bool paused = false;  // the first time only
    if (paused) return;
    paused = true;
    const char *fds = std::getenv("JET_TEST_PAUSE_FD");
    int out = -1, in = -1;
    // Without two readable descriptors the call returns without pausing, but the flag stays set.
    if (!fds || std::sscanf(fds, "%d,%d", &out, &in) != 2) return;
    char c = 'p';
    // Writes and reads are retried after EINTR, so a signal does not end the pause early.
    while (::write(out, &c, 1) < 0 && errno == EINTR) {
    }
    while (::read(in, &c, 1) < 0 && errno == EINTR) {
    }
}

} // namespace jet::journal
