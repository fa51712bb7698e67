// File on a POSIX file descriptor. Locks are open-file-description locks
// (F_OFD_SETLK) so that two Files on the same path in one process exclude
// each other the way two processes do.
#include "io/file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "jet/error.h"

namespace jet::io {

File::~File() = default;
// Defaults for files without a path or lock table: any path matches and no lock is ever seen
// elsewhere.
bool File::sameFileAs(const std::string &) { return true; }
bool File::lockedElsewhere(LockKind, std::uint64_t, std::uint64_t) { return false; }

namespace {

// Throws Io naming the action, the path and the system message for err; callers pass the errno
// they read right after the failing call.
[[noreturn]] void fail(const std::string &what, const std::string &path, int err)
{
    throw Error(ErrorCode::Io, what + " " + path + ": " + std::strerror(err));
}

class PosixFile final : public File {
public:
    PosixFile(int fd, std::string path, bool writable)
        : fd_(fd), path_(std::move(path)), writable_(writable) {}
    // The File owns fd_ and closes it on destruction.
    ~PosixFile() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    std::size_t readAt(std::uint64_t offset, void *buf, std::size_t n) override
    {
        auto *p = static_cast<char *>(buf);
        std::size_t done = 0;
        // pread may return fewer bytes than asked, so the loop continues until n bytes, end of
        // file or an error, and retries after a signal interrupt.
        while (done < n) {
            ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                fail("cannot read", path_, errno);
            }
            // End of file: the short count is returned, as the File contract expects.
            if (r == 0)
                break;
            done += static_cast<std::size_t>(r);
        }
        return done;
    }

    void writeAt(std::uint64_t offset, const void *buf, std::size_t n) override
    {
        if (!writable_)
            throw Error(ErrorCode::ReadOnly, "file is open read-only: " + path_);
        const auto *p = static_cast<const char *>(buf);
        std::size_t done = 0;
        // Keeps writing the remainder after a partial pwrite and retries after EINTR, returning
        // only once all n bytes are written.
        while (done < n) {
            ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                fail("cannot write", path_, errno);
            }
            done += static_cast<std::size_t>(r);
        }
    }

    // A read-only file skips the call entirely.
    void sync() override
    {
        // fdatasync also makes a changed length durable; it skips only the
        // timestamps, which makes it many times cheaper than fsync on ext4.
        if (writable_ && ::fdatasync(fd_) != 0)
            fail("cannot sync", path_, errno);
    }

    // The length comes from fstat each time, so it also reflects writes made through other
    // descriptors.
    std::uint64_t size() override
    {
        struct stat st;
        if (::fstat(fd_, &st) != 0)
            fail("cannot stat", path_, errno);
        return static_cast<std::uint64_t>(st.st_size);
    }

    void truncate(std::uint64_t size) override
    {
        if (!writable_)
            throw Error(ErrorCode::ReadOnly, "file is open read-only: " + path_);
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
            fail("cannot truncate", path_, errno);
    }

    bool tryLock(LockKind kind, std::uint64_t start, std::uint64_t length) override
    {
        // An F_WRLCK lock needs a descriptor open for writing, so a read-only file is refused
        // early with ReadOnly.
        if (kind == LockKind::Exclusive && !writable_)
            throw Error(ErrorCode::ReadOnly, "file is open read-only: " + path_);
        struct flock fl = range(kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK, start, length);
        for (;;) {
            // F_OFD_SETLK never waits: a conflicting holder gives EAGAIN or EACCES, which is
            // reported as false.
            if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EACCES)
                return false;
            const int err = errno;
            // These codes mean the kernel or file system cannot provide such locks, as opposed to
            // an ordinary failure.
            if (err == ENOLCK || err == EINVAL || err == EOPNOTSUPP || err == ENOSYS)
                throw Error(ErrorCode::Io, "file locking is not available for " + path_ + " (" +
                                               std::strerror(err) +
                                               "): the folder must be on a file system with working POSIX "
                                               "locks to be shared safely");
            fail("cannot lock", path_, err);
        }
    }

    bool lockedElsewhere(LockKind kind, std::uint64_t start, std::uint64_t length) override
    {
        struct flock fl = range(kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK, start, length);
        if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0)
            return false;  // the next tryLock reports what is wrong
        // F_OFD_GETLK rewrites fl with a conflicting lock, or sets l_type to F_UNLCK when none
        // would conflict.
        return fl.l_type != F_UNLCK;
    }

    void unlock(std::uint64_t start, std::uint64_t length) override
    {
        // The fcntl result is not checked, so unlocking never throws.
        struct flock fl = range(F_UNLCK, start, length);
        ::fcntl(fd_, F_OFD_SETLK, &fl);
    }

    bool writable() const override { return writable_; }
    bool sameFileAs(const std::string &path) override
    {
        struct stat mine, named;
        if (::fstat(fd_, &mine) != 0 || ::stat(path.c_str(), &named) != 0)
            return false;
        // The same device and inode means the path still names the open file; a failed stat on
        // either side, such as a removed path, gives false.
        return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
    }
    std::string path() const override { return path_; }

private:
    // Builds an flock for length bytes from start, counted from the file start; length 0 reaches
    // to the end however the file grows. OFD locks require l_pid to be zero, which the memset
    // provides.
    static struct flock range(short type, std::uint64_t start, std::uint64_t length)
    {
        struct flock fl;
        std::memset(&fl, 0, sizeof fl);
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(start);
        fl.l_len = static_cast<off_t>(length);
        return fl;
    }

    int fd_;
    std::string path_;
    bool writable_;
};

} // namespace

std::unique_ptr<File> openPosixFile(const std::string &path, bool writable)
{
    // O_NONBLOCK: opening a pipe must not wait for a writer at its other
    // end; the flag is cleared once the file is known to be a regular one.
    int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // EISDIR and ENXIO are reported as not a regular file; other such opens, like a pipe opened
    // read-only, succeed here and are caught by the fstat check that follows.
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT)
            throw Error(ErrorCode::NotFound, "no such file: " + path);
        if (err == EISDIR || err == ENXIO)
            throw Error(ErrorCode::Io, "not a regular file (a folder, pipe or device): " + path);
        // Only a writable open turns permission and read-only file system errors into ReadOnly; a
        // read-only open gets Io.
        if (writable && (err == EACCES || err == EROFS || err == EPERM))
            throw Error(ErrorCode::ReadOnly, "cannot open for writing: " + path);
        fail("cannot open", path, err);
    }
    struct stat st;
    // The descriptor is closed before throwing, so a rejected path leaves no open descriptor
    // behind.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error(ErrorCode::Io, "not a regular file (a folder, pipe or device): " + path);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // O_NONBLOCK served only the open and is cleared before the descriptor is handed to PosixFile;
    // on failure fd is closed and Io is thrown.
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int err = errno;
        ::close(fd);
        fail("cannot open", path, err);
    }
    return std::make_unique<PosixFile>(fd, path, writable);
}

std::unique_ptr<File> createPosixFile(const std::string &path)
{
    // O_TRUNC empties an existing file, and a new file gets mode 0644 before the umask applies.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        int err = errno;
        if (err == EACCES || err == EROFS || err == EPERM)
            throw Error(ErrorCode::ReadOnly, "cannot create: " + path);
        fail("cannot create", path, err);
    }
    return std::make_unique<PosixFile>(fd, path, true);
}

std::vector<std::uint8_t> readAll(File &f)
{
    // The buffer is sized from size() first, then shrunk to what readAt actually returned, in case
    // the file got shorter in between.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(f.size()));
    out.resize(f.readAt(0, out.data(), out.size()));
    return out;
}

} // namespace jet::io
