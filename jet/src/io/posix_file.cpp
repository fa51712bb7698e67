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

namespace {

[[noreturn]] void fail(const std::string &what, const std::string &path, int err)
{
    throw Error(ErrorCode::Io, what + " " + path + ": " + std::strerror(err));
}

class PosixFile final : public File {
public:
    PosixFile(int fd, std::string path, bool writable)
        : fd_(fd), path_(std::move(path)), writable_(writable) {}
    ~PosixFile() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    std::size_t readAt(std::uint64_t offset, void *buf, std::size_t n) override
    {
        auto *p = static_cast<char *>(buf);
        std::size_t done = 0;
        while (done < n) {
            ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                fail("cannot read", path_, errno);
            }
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

    void sync() override
    {
        // fdatasync also makes a changed length durable; it skips only the
        // timestamps, which makes it many times cheaper than fsync on ext4.
        if (writable_ && ::fdatasync(fd_) != 0)
            fail("cannot sync", path_, errno);
    }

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

    bool tryLock(LockKind kind) override
    {
        struct flock fl;
        std::memset(&fl, 0, sizeof fl);
        fl.l_type = kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
        fl.l_whence = SEEK_SET;
        if (kind == LockKind::Exclusive && !writable_)
            throw Error(ErrorCode::ReadOnly, "file is open read-only: " + path_);
        if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno == EAGAIN || errno == EACCES)
            return false;
        fail("cannot lock", path_, errno);
    }

    void unlock() override
    {
        struct flock fl;
        std::memset(&fl, 0, sizeof fl);
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        ::fcntl(fd_, F_OFD_SETLK, &fl);
    }

    bool writable() const override { return writable_; }
    std::string path() const override { return path_; }

private:
    int fd_;
    std::string path_;
    bool writable_;
};

} // namespace

std::unique_ptr<File> openPosixFile(const std::string &path, bool writable)
{
    int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT)
            throw Error(ErrorCode::NotFound, "no such file: " + path);
        if (writable && (err == EACCES || err == EROFS || err == EPERM))
            throw Error(ErrorCode::ReadOnly, "cannot open for writing: " + path);
        fail("cannot open", path, err);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error(ErrorCode::Io, "not a regular file: " + path);
    }
    return std::make_unique<PosixFile>(fd, path, writable);
}

std::unique_ptr<File> createPosixFile(const std::string &path)
{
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
    std::vector<std::uint8_t> out(static_cast<std::size_t>(f.size()));
    out.resize(f.readAt(0, out.data(), out.size()));
    return out;
}

} // namespace jet::io
