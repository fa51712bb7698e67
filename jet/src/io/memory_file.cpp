// File held in a byte vector: tests, fuzzing, and files built on the fly.
#include "io/file.h"

#include <algorithm>
#include <cstring>

#include "jet/error.h"

namespace jet::io {

namespace {

class MemoryFile final : public File {
public:
    MemoryFile(std::vector<std::uint8_t> bytes, bool writable)
        : bytes_(std::move(bytes)), writable_(writable) {}

    std::size_t readAt(std::uint64_t offset, void *buf, std::size_t n) override
    {
        // An offset at or past the end reads nothing, which callers take as end of file.
        if (offset >= bytes_.size())
            return 0;
        std::size_t k = std::min<std::uint64_t>(n, bytes_.size() - offset);
        std::memcpy(buf, bytes_.data() + offset, k);
        return k;
    }

    void writeAt(std::uint64_t offset, const void *buf, std::size_t n) override
    {
        if (!writable_)
            throw Error(ErrorCode::ReadOnly, "memory file is read-only");
        if (offset + n > bytes_.size())
            bytes_.resize(offset + n);
        // Skipping the copy for n == 0 keeps memcpy from being called with an empty buffer.
        if (n)
            std::memcpy(bytes_.data() + offset, buf, n);
    }

    // Nothing to make durable in memory.
    void sync() override {}
    std::uint64_t size() override { return bytes_.size(); }
    void truncate(std::uint64_t size) override
    {
        if (!writable_)
            throw Error(ErrorCode::ReadOnly, "memory file is read-only");
        // Resizing either drops the tail or zero-extends the file.
        bytes_.resize(size);
    }
    // Locks always succeed and lockedElsewhere keeps the base answer of false, so memory files
    // never contend.
    bool tryLock(LockKind, std::uint64_t, std::uint64_t) override { return true; }
    void unlock(std::uint64_t, std::uint64_t) override {}
    bool writable() const override { return writable_; }
    std::string path() const override { return {}; }

private:
    std::vector<std::uint8_t> bytes_;
    bool writable_;
};

} // namespace

std::unique_ptr<File> makeMemoryFile(std::vector<std::uint8_t> bytes, bool writable)
{
    return std::make_unique<MemoryFile>(std::move(bytes), writable);
}

} // namespace jet::io
