/*
 * Wraps files so that tests can make chosen writes and syncs fail. Each FaultyFile forwards to its
 * base file, but first counts the write or sync in a FaultPlan that every wrapper under the same
 * plan shares. It throws an Io error when the count reaches the chosen number. With sticky set,
 * every later write, sync or truncate also fails once any failure has happened. FaultyJournalFiles
 * hands out such wrappers for journals made by posixJournalFiles.
 */
#include "journal/faulty_file.h"

#include "jet/error.h"

namespace jet::journal {

namespace {

class FaultyFile final : public io::File {
public:
    FaultyFile(std::unique_ptr<io::File> base, std::shared_ptr<FaultPlan> plan)
        : base_(std::move(base)), plan_(std::move(plan)) {}

    std::size_t readAt(std::uint64_t offset, void *buf, std::size_t n) override
    {
        return base_->readAt(offset, buf, n);
    }
    void writeAt(std::uint64_t offset, const void *buf, std::size_t n) override
    {
        // The counter moves on even for a write that fails, so with failWrite 2 the third write
        // across all files throws.
        const int k = plan_->writes++;
        if (k == plan_->failWrite || (plan_->sticky && plan_->failed)) {
            plan_->failed = true;
            // A torn failure stores the first n/2 bytes, for example 2048 of 4096. A one-byte
            // write, such as the journal's commit byte, stores nothing before throwing.
            if (plan_->torn && n > 1) base_->writeAt(offset, buf, n / 2);
            throw Error(ErrorCode::Io, "injected write failure");
        }
        base_->writeAt(offset, buf, n);
    }
    void sync() override
    {
        const int k = plan_->syncs++;
        if (k == plan_->failSync || (plan_->sticky && plan_->failed)) {
            plan_->failed = true;
            throw Error(ErrorCode::Io, "injected sync failure");
        }
        base_->sync();
    }
    std::uint64_t size() override { return base_->size(); }
    void truncate(std::uint64_t size) override
    {
        // Truncate is not counted; it fails only after a sticky plan has failed.
        if (plan_->sticky && plan_->failed) throw Error(ErrorCode::Io, "injected truncate failure");
        base_->truncate(size);
    }
    bool tryLock(io::LockKind kind, std::uint64_t start, std::uint64_t length) override
    {
        return base_->tryLock(kind, start, length);
    }
    void unlock(std::uint64_t start, std::uint64_t length) override { base_->unlock(start, length); }
    bool lockedElsewhere(io::LockKind kind, std::uint64_t start, std::uint64_t length) override
    {
        return base_->lockedElsewhere(kind, start, length);
    }
    bool writable() const override { return base_->writable(); }
    bool sameFileAs(const std::string &path) override { return base_->sameFileAs(path); }
    std::string path() const override { return base_->path(); }

private:
    std::unique_ptr<io::File> base_;
    std::shared_ptr<FaultPlan> plan_;
};

class FaultyJournalFiles final : public JournalFiles {
public:
    explicit FaultyJournalFiles(std::shared_ptr<FaultPlan> plan) : plan_(std::move(plan)) {}
    std::unique_ptr<io::File> create(const std::string &path) override
    {
        return makeFaultyFile(posixJournalFiles().create(path), plan_);
    }
    std::unique_ptr<io::File> openExisting(const std::string &path) override
    {
        // Only read here, so not wrapped; reads never count toward the plan.
        return posixJournalFiles().openExisting(path);
    }
    std::unique_ptr<io::File> openWritable(const std::string &path) override
    {
        auto f = posixJournalFiles().openWritable(path);
        // A null result passes through, so callers still see the journal as absent.
        return f ? makeFaultyFile(std::move(f), plan_) : nullptr;
    }
    void remove(const std::string &path) override
    {
        if (plan_->sticky && plan_->failed) throw Error(ErrorCode::Io, "injected remove failure");
        posixJournalFiles().remove(path);
    }
    void syncFolder(const std::string &path) override { posixJournalFiles().syncFolder(path); }

private:
    std::shared_ptr<FaultPlan> plan_;
};

} // namespace

std::unique_ptr<io::File> makeFaultyFile(std::unique_ptr<io::File> base, std::shared_ptr<FaultPlan> plan)
{
    return std::make_unique<FaultyFile>(std::move(base), std::move(plan));
}

std::unique_ptr<JournalFiles> makeFaultyJournalFiles(std::shared_ptr<FaultPlan> plan)
{
    return std::make_unique<FaultyJournalFiles>(std::move(plan));
}

} // namespace jet::journal
