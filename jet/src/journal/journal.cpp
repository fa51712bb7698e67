#include "journal/journal.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "jet/error.h"
#include "util/bytes.h"

namespace jet::journal {

JournalFiles::~JournalFiles() = default;

namespace {

constexpr char kMagic[8] = {'J', 'E', 'T', 'J', 'R', 'N', 'L', '1'};
constexpr char kEnd[8] = {'C', 'O', 'M', 'M', 'I', 'T', 'O', 'K'};
constexpr std::size_t kHeaderSize = 8 + 4 + 8 + 4;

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
            return io::createPosixFile(path);
        } catch (const Error &e) {
            if (e.code() == ErrorCode::ReadOnly)
                throw Error(ErrorCode::ReadOnly,
                            "cannot write beside the database (read-only folder?): " + path);
            throw;
        }
    }
    std::unique_ptr<io::File> openExisting(const std::string &path) override
    {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return nullptr;
        return io::openPosixFile(path, false);
    }
    std::unique_ptr<io::File> openWritable(const std::string &path) override
    {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return nullptr;
        return io::openPosixFile(path, true);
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
    if (f->readAt(0, head, kHeaderSize) != kHeaderSize || std::memcmp(head, kMagic, 8) != 0) return s;
    const std::uint32_t pageSize = util::u32(head + 8);
    const std::uint64_t length = util::u64(head + 12);
    const std::uint32_t count = util::u32(head + 20);
    if (pageSize != 2048 && pageSize != 4096) return s;
    const std::uint64_t body = kHeaderSize + static_cast<std::uint64_t>(count) * (4 + pageSize);
    if (f->size() < body + 16) return s;
    std::vector<std::uint8_t> all(static_cast<std::size_t>(body + 16));
    if (f->readAt(0, all.data(), all.size()) != all.size()) return s;
    // Bytes past the trailer are left from an earlier, longer write.
    if (std::memcmp(all.data() + body + 8, kEnd, 8) != 0) return s;
    if (util::u64(all.data() + body) != fnv1a(all.data(), body)) return s;
    std::size_t pos = kHeaderSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t page = util::u32(all.data() + pos);
        s.pages[page].assign(all.begin() + static_cast<long>(pos) + 4, all.begin() + static_cast<long>(pos + 4 + pageSize));
        pos += 4 + pageSize;
    }
    s.originalLength = length;
    s.valid = true;
    return s;
}

bool recover(io::File &db, const std::string &journalPath, JournalFiles &files)
{
    SavedState s = readJournal(journalPath, files);
    if (!s.valid) return false;  // none, cleared or incomplete: nothing was changed by it
    restore(db, s, true);
    files.remove(journalPath);
    files.syncFolder(journalPath);
    return true;
}

void discardJournal(io::File &db, const std::string &journalPath, JournalFiles &files)
{
    try {
        if (!files.openExisting(journalPath) || !db.writable() || !db.tryLock(io::LockKind::Exclusive)) return;
        if (!readJournal(journalPath, files).valid) files.remove(journalPath);
        db.unlock();
    } catch (...) {
        try { db.unlock(); } catch (...) {}
    }
}

void commitPages(io::File &db, const std::string &journalPath, std::uint32_t pageSize,
                 const PageImages &pages, bool durable, JournalFiles &files)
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
    std::uint32_t count = 0;
    for (const auto &[page, bytes] : pages) {
        if (bytes.size() != pageSize) throw Error(ErrorCode::Internal, "page image of the wrong size");
        const std::uint64_t off = static_cast<std::uint64_t>(page) * pageSize;
        if (off >= saved.originalLength) continue;  // new page: the length restores it
        std::vector<std::uint8_t> orig(pageSize, 0);
        db.readAt(off, orig.data(), pageSize);
        putLE(buf, page, 4);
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
    try {
        j->writeAt(0, buf.data(), buf.size());
        if (durable) j->sync();
    } catch (...) {
        try {
            static const std::uint8_t zero[1] = {};
            j->writeAt(0, zero, 1);
        } catch (...) {
        }
        throw;  // the database was not touched
    }
    if (durable && created) files.syncFolder(journalPath);

    // 2. The database itself.
    static const std::uint8_t cleared[8] = {};
    try {
        for (const auto &[page, bytes] : pages)
            db.writeAt(static_cast<std::uint64_t>(page) * pageSize, bytes.data(), bytes.size());
        if (durable) db.sync();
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (db.tryLock(io::LockKind::Exclusive)) return;
        if (std::chrono::steady_clock::now() >= deadline)
            throw Error(ErrorCode::Locked, "another program is writing to " + db.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
    bool tryLock(io::LockKind kind) override
    {
        if (kind == io::LockKind::Exclusive) writeAt(0, nullptr, 0);
        return base_->tryLock(kind);
    }
    void unlock() override { base_->unlock(); }
    bool writable() const override { return false; }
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

std::unique_ptr<io::File> openDatabaseFile(const std::string &path, bool writable)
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
        // Roll back under the lock; a live writer elsewhere holds it while
        // its journal exists, so a journal we can lock is a crash leftover.
        bool locked = false;
        try {
            lockForWrite(*f, 2000);
            locked = true;
            recover(*f, jpath, files);
            f->unlock();
            return f;
        } catch (const Error &) {
            if (locked) f->unlock();
            if (!readJournal(jpath, files).valid) return f;
        }
    }
    SavedState s = readJournal(jpath, files);
    if (!s.valid) return f;  // incomplete journal: the database was not touched
    const std::uint32_t pageSize = static_cast<std::uint32_t>(s.pages.empty() ? 4096 : s.pages.begin()->second.size());
    return makeJournalOverlay(std::move(f), std::move(s), pageSize);
}

} // namespace jet::journal
