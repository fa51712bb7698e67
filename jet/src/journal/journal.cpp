#include "journal/journal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "jet/error.h"
#include "journal/locking.h"
#include "util/bytes.h"

namespace jet::journal {

JournalFiles::~JournalFiles() = default;

namespace {

constexpr char kMagic[8] = {'J', 'E', 'T', 'J', 'R', 'N', 'L', '2'};
constexpr char kMagicV1[8] = {'J', 'E', 'T', 'J', 'R', 'N', 'L', '1'};
constexpr char kEnd[8] = {'C', 'O', 'M', 'M', 'I', 'T', 'O', 'K'};
constexpr std::size_t kHeaderSizeV1 = 8 + 4 + 8 + 4;
constexpr std::size_t kHeaderSize = kHeaderSizeV1 + 8;
constexpr std::uint32_t kSector = 512;

std::uint64_t fnv1a(const std::uint8_t *p, std::size_t n, std::uint64_t h = 1469598103934665603ull)
{
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

std::string folderOf(const std::string &path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

class PosixJournalFiles final : public JournalFiles {
public:
    std::unique_ptr<io::File> create(const std::string &path) override
    {
        try {
            auto f = io::createPosixFile(path);
            const std::string suffix = "-journal";
            if (path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
                const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0) {
                    matchDatabaseMode(fd, path.substr(0, path.size() - suffix.size()));
                    ::close(fd);
                }
            }
            return f;
        } catch (const Error &e) {
            if (e.code() == ErrorCode::ReadOnly)
                throw Error(ErrorCode::ReadOnly,
                            "cannot write beside the database (read-only folder?): " + path);
            throw;
        }
    }
    // Another program may remove a cleared journal at any moment (when it
    // closes the database): gone is the same as absent.
    std::unique_ptr<io::File> openExisting(const std::string &path) override { return openIfThere(path, false); }
    std::unique_ptr<io::File> openWritable(const std::string &path) override { return openIfThere(path, true); }
    static std::unique_ptr<io::File> openIfThere(const std::string &path, bool writable)
    {
        try {
            return io::openPosixFile(path, writable);
        } catch (const Error &e) {
            if (e.code() == ErrorCode::NotFound) return nullptr;
            throw;
        }
    }
    void remove(const std::string &path) override
    {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            throw Error(ErrorCode::Io, "cannot remove " + path + ": " + std::strerror(errno));
    }
    void syncFolder(const std::string &path) override
    {
        int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;  // best effort: some file systems refuse it
        ::fsync(fd);
        ::close(fd);
    }
};

void putLE(std::vector<std::uint8_t> &out, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Puts back the saved pages and length. Throws on failure.
void restore(io::File &db, const SavedState &s, bool durable)
{
    for (const auto &[page, bytes] : s.pages)
        db.writeAt(static_cast<std::uint64_t>(page) * bytes.size(), bytes.data(), bytes.size());
    if (db.size() != s.originalLength) db.truncate(s.originalLength);
    if (durable) db.sync();
}

} // namespace

JournalFiles &posixJournalFiles()
{
    static PosixJournalFiles files;
    return files;
}

std::string journalPathFor(const std::string &databasePath) { return databasePath + "-journal"; }

SavedState readJournal(const std::string &journalPath, JournalFiles &files)
{
    SavedState s;
    auto f = files.openExisting(journalPath);
    if (!f) return s;
    std::uint8_t head[kHeaderSize];
    const std::size_t got = f->readAt(0, head, kHeaderSize);
    if (got < kHeaderSizeV1) return s;
    const bool v1 = std::memcmp(head, kMagicV1, 8) == 0;
    if (!v1 && (got != kHeaderSize || std::memcmp(head, kMagic, 8) != 0)) return s;
    const std::size_t headerSize = v1 ? kHeaderSizeV1 : kHeaderSize;
    const std::uint32_t pageSize = util::u32(head + 8);
    const std::uint64_t length = util::u64(head + 12);
    const std::uint32_t count = util::u32(head + 20);
    if (pageSize != 2048 && pageSize != 4096) return s;
    const std::uint32_t sums = v1 ? 0 : pageSize / kSector;
    const std::uint64_t body = headerSize + static_cast<std::uint64_t>(count) * (4 + 8ull * sums + pageSize);
    if (f->size() < body + 16) return s;
    std::vector<std::uint8_t> all(static_cast<std::size_t>(body + 16));
    if (f->readAt(0, all.data(), all.size()) != all.size()) return s;
    // Bytes past the trailer are left from an earlier, longer write.
    if (std::memcmp(all.data() + body + 8, kEnd, 8) != 0) return s;
    if (util::u64(all.data() + body) != fnv1a(all.data(), body)) return s;
    std::size_t pos = headerSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t page = util::u32(all.data() + pos);
        pos += 4;
        auto &sum = s.sectorSums[page];
        for (std::uint32_t k = 0; k < sums; ++k, pos += 8) sum.push_back(util::u64(all.data() + pos));
        s.pages[page].assign(all.begin() + static_cast<long>(pos), all.begin() + static_cast<long>(pos + pageSize));
        pos += pageSize;
    }
    s.originalLength = length;
    s.newLength = v1 ? length : util::u64(head + 24);
    s.valid = true;
    s.verifiable = !v1;
    return s;
}

bool journalMatches(io::File &db, const SavedState &s)
{
    if (!s.valid || !s.verifiable) return false;
    const std::uint64_t size = db.size();
    if (size < std::min(s.originalLength, s.newLength) || size > std::max(s.originalLength, s.newLength))
        return false;
    std::vector<std::uint8_t> now;
    for (const auto &[page, old] : s.pages) {
        now.assign(old.size(), 0);
        db.readAt(static_cast<std::uint64_t>(page) * old.size(), now.data(), now.size());
        const auto &sums = s.sectorSums.at(page);
        for (std::size_t k = 0; k < sums.size(); ++k) {
            const std::uint8_t *a = now.data() + k * kSector;
            if (std::memcmp(a, old.data() + k * kSector, kSector) != 0 && fnv1a(a, kSector) != sums[k]) return false;
        }
    }
    return true;
}

bool hotJournal(io::File &db, const std::string &journalPath, JournalFiles &files)
{
    if (db.lockedElsewhere(io::LockKind::Exclusive, kReservedByte, 1)) return false;  // its writer is at work
    SavedState s = readJournal(journalPath, files);
    return s.valid && journalMatches(db, s);
}

namespace {

// Renames a journal that does not belong to the file beside it.
void setAside(const std::string &journalPath, JournalFiles &files, std::vector<std::string> *notices)
{
    std::string target = journalPath + "-unmatched";
    for (int n = 2; ::access(target.c_str(), F_OK) == 0 && n < 1000; ++n)
        target = journalPath + "-unmatched-" + std::to_string(n);
    if (::rename(journalPath.c_str(), target.c_str()) != 0)
        throw Error(ErrorCode::Io, "cannot move aside the journal " + journalPath + ": " + std::strerror(errno));
    files.syncFolder(journalPath);
    if (notices)
        notices->push_back("a journal that does not belong to this file (or to this state of it) was left beside "
                           "it; it was not applied and was moved to " + target);
}

} // namespace

bool recover(io::File &db, const std::string &journalPath, JournalFiles &files, std::vector<std::string> *notices)
{
    SavedState s = readJournal(journalPath, files);
    if (!s.valid) return false;  // none, cleared or incomplete: nothing was changed by it
    if (!journalMatches(db, s)) {
        setAside(journalPath, files, notices);
        return false;
    }
    restore(db, s, true);
    files.remove(journalPath);
    files.syncFolder(journalPath);
    return true;
}

void discardJournal(io::File &db, const std::string &journalPath, JournalFiles &files)
{
    // The writer of a journal holds the write lock while the journal
    // matters; a journal we can take that lock for is a leftover.
    bool locked = false;
    try {
        if (!files.openExisting(journalPath) || !db.writable()) return;
        locked = db.tryLock(io::LockKind::Exclusive, kReservedByte, 1);
        if (!locked) return;
        // Beside a file that replaced ours, the journal is the new file's.
        if (db.sameFileAs(db.path()) && !readJournal(journalPath, files).valid) files.remove(journalPath);
        unlockReserved(db);
    } catch (...) {
        try {
            if (locked) unlockReserved(db);
        } catch (...) {
        }
    }
}

void commitPages(io::File &db, const std::string &journalPath, std::uint32_t pageSize,
                 const PageImages &pages, bool durable, JournalFiles &files, const std::string &counterPath,
                 const std::function<void()> &beforePages)
{
    if (pages.empty()) return;
    if (!db.writable()) throw Error(ErrorCode::ReadOnly, "the database is open read-only: " + db.path());

    // 1. Journal: the original bytes of every existing page we change.
    SavedState saved;
    saved.originalLength = db.size();
    std::vector<std::uint8_t> buf;
    buf.insert(buf.end(), kMagic, kMagic + 8);
    putLE(buf, pageSize, 4);
    putLE(buf, saved.originalLength, 8);
    const std::size_t countPos = buf.size();
    putLE(buf, 0, 4);
    std::uint64_t newLength = saved.originalLength;
    for (const auto &[page, bytes] : pages)
        newLength = std::max<std::uint64_t>(newLength, (static_cast<std::uint64_t>(page) + 1) * pageSize);
    putLE(buf, newLength, 8);
    std::uint32_t count = 0;
    for (const auto &[page, bytes] : pages) {
        if (bytes.size() != pageSize) throw Error(ErrorCode::Internal, "page image of the wrong size");
        const std::uint64_t off = static_cast<std::uint64_t>(page) * pageSize;
        if (off >= saved.originalLength) continue;  // new page: the length restores it
        std::vector<std::uint8_t> orig(pageSize, 0);
        db.readAt(off, orig.data(), pageSize);
        putLE(buf, page, 4);
        for (std::uint32_t k = 0; k < pageSize / kSector; ++k) putLE(buf, fnv1a(bytes.data() + k * kSector, kSector), 8);
        buf.insert(buf.end(), orig.begin(), orig.end());
        saved.pages.emplace(page, std::move(orig));
        ++count;
    }
    util::put32(buf.data() + countPos, count);
    putLE(buf, fnv1a(buf.data(), buf.size()), 8);
    buf.insert(buf.end(), kEnd, kEnd + 8);
    saved.valid = true;

    std::unique_ptr<io::File> j = files.openWritable(journalPath);
    bool created = false;
    if (!j) {
        j = files.create(journalPath);
        created = true;
    }
    // Until the pages are written, a failure only needs the journal cleared.
    auto untouched = [&](const std::function<void()> &step) {
        try {
            step();
        } catch (...) {
            try {
                static const std::uint8_t zero[1] = {};
                j->writeAt(0, zero, 1);
            } catch (...) {
            }
            throw;  // the database was not touched
        }
    };
    untouched([&] {
        j->writeAt(0, buf.data(), buf.size());
        if (durable) j->sync();
    });
    if (durable && created) files.syncFolder(journalPath);
    if (beforePages) untouched(beforePages);

    // 2. The database itself, once readers have been told it changes.
    static const std::uint8_t cleared[8] = {};
    try {
        if (!counterPath.empty()) bumpStamp(counterPath, db.path());
        for (const auto &[page, bytes] : pages)
            db.writeAt(static_cast<std::uint64_t>(page) * pageSize, bytes.data(), bytes.size());
        if (durable) db.sync();
        pausePoint("pages-written");
    } catch (...) {
        // Put the old pages back now; if that fails too the journal stays
        // and the next open finishes the job.
        try {
            restore(db, saved, true);
            j->writeAt(0, cleared, 1);
            j->sync();
        } catch (...) {
        }
        throw;
    }

    // 3. Commit point: one byte of the magic (a one-byte write cannot be
    // torn) and the journal no longer restores anything. If that write fails
    // the write is reported as failed, so undo it to match; the journal is
    // still whole, so the next open undoes it if we cannot.
    try {
        j->writeAt(0, cleared, 1);
    } catch (...) {
        try {
            restore(db, saved, true);
            j->writeAt(0, cleared, 1);
        } catch (...) {
        }
        throw;
    }
    // The database is synced and every reader sees the new pages; a failed
    // sync here can only make a power loss roll this write back, which
    // leaves a sound file, so it is not reported.
    if (durable) {
        try {
            j->sync();
        } catch (const Error &) {
        }
    }
}

void lockForWrite(io::File &db, int waitMs)
{
    lockReserved(db, waitMs);
    try {
        lockExclusive(db, waitMs);
    } catch (...) {
        unlockReserved(db);
        throw;
    }
}

namespace {

class OverlayFile final : public io::File {
public:
    OverlayFile(std::unique_ptr<io::File> base, SavedState s, std::uint32_t pageSize)
        : base_(std::move(base)), state_(std::move(s)), pageSize_(pageSize) {}

    std::size_t readAt(std::uint64_t offset, void *buf, std::size_t n) override
    {
        if (offset >= state_.originalLength) return 0;
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, state_.originalLength - offset));
        auto *out = static_cast<std::uint8_t *>(buf);
        std::size_t done = 0;
        while (done < n) {
            const std::uint64_t at = offset + done;
            const auto page = static_cast<std::uint32_t>(at / pageSize_);
            const std::size_t in = static_cast<std::size_t>(at % pageSize_);
            const std::size_t take = std::min<std::size_t>(n - done, pageSize_ - in);
            auto it = state_.pages.find(page);
            if (it != state_.pages.end()) {
                std::memcpy(out + done, it->second.data() + in, take);
            } else {
                const std::size_t got = base_->readAt(at, out + done, take);
                if (got < take) return done + got;
            }
            done += take;
        }
        return done;
    }
    void writeAt(std::uint64_t, const void *, std::size_t) override
    {
        throw Error(ErrorCode::ReadOnly,
                    "the database has an unfinished write that cannot be repaired now: " + base_->path());
    }
    void sync() override {}
    std::uint64_t size() override { return state_.originalLength; }
    void truncate(std::uint64_t) override { writeAt(0, nullptr, 0); }
    bool tryLock(io::LockKind kind, std::uint64_t start, std::uint64_t length) override
    {
        if (kind == io::LockKind::Exclusive) writeAt(0, nullptr, 0);
        return base_->tryLock(kind, start, length);
    }
    void unlock(std::uint64_t start, std::uint64_t length) override { base_->unlock(start, length); }
    bool lockedElsewhere(io::LockKind kind, std::uint64_t start, std::uint64_t length) override
    {
        return base_->lockedElsewhere(kind, start, length);
    }
    bool writable() const override { return false; }
    bool sameFileAs(const std::string &path) override { return base_->sameFileAs(path); }
    bool isSnapshot() const override { return true; }
    std::string path() const override { return base_->path(); }

private:
    std::unique_ptr<io::File> base_;
    SavedState state_;
    std::uint32_t pageSize_;
};

} // namespace

std::unique_ptr<io::File> makeJournalOverlay(std::unique_ptr<io::File> base, SavedState state,
                                             std::uint32_t pageSize)
{
    return std::make_unique<OverlayFile>(std::move(base), std::move(state), pageSize);
}

namespace {
std::unique_ptr<io::File> openDatabaseFileOnce(const std::string &path, bool writable,
                                              std::vector<std::string> *notices, int waitMs, bool &replaced);
} // namespace

std::unique_ptr<io::File> openDatabaseFile(const std::string &path, bool writable,
                                          std::vector<std::string> *notices, int waitMs)
{
    for (int round = 0;; ++round) {
        bool replaced = false;
        auto f = openDatabaseFileOnce(path, writable, notices, waitMs, replaced);
        if (!replaced || round == 4) return f;
    }
}

namespace {

// One try: `replaced` is set when the name was given to another file
// (a rebuild) while we waited for the lock; the caller opens it again.
std::unique_ptr<io::File> openDatabaseFileOnce(const std::string &path, bool writable,
                                              std::vector<std::string> *notices, int waitMs, bool &replaced)
{
    std::unique_ptr<io::File> f;
    if (writable) {
        try {
            f = io::openPosixFile(path, true);
        } catch (const Error &e) {
            if (e.code() != ErrorCode::ReadOnly) throw;
            f = io::openPosixFile(path, false);  // writes will say ReadOnly
        }
    } else {
        f = io::openPosixFile(path, false);
    }
    const std::string jpath = journalPathFor(path);
    JournalFiles &files = posixJournalFiles();
    if (!readJournal(jpath, files).valid) return f;  // none, or nothing to restore

    if (f->writable()) {
        // Roll back (or set aside) under the lock; a live writer holds it
        // while its journal matters, so a journal we can lock is a leftover.
        bool locked = false;
        try {
            lockForWrite(*f, waitMs);
            locked = true;
            if (!f->sameFileAs(path)) {
                // The journal there is the new file's.
                unlockAll(*f);
                replaced = true;
                return f;
            }
            if (recover(*f, jpath, files, notices)) bumpStamp(counterPathFor(path), path);
            unlockAll(*f);
            return f;
        } catch (const Error &) {
            if (locked) unlockAll(*f);
            if (!readJournal(jpath, files).valid) return f;
        }
    }
    SavedState s = readJournal(jpath, files);
    if (!s.valid || !journalMatches(*f, s)) return f;  // not for this file: it is read as it is
    const std::uint32_t pageSize = static_cast<std::uint32_t>(s.pages.empty() ? 4096 : s.pages.begin()->second.size());
    return makeJournalOverlay(std::move(f), std::move(s), pageSize);
}

} // namespace

} // namespace jet::journal
