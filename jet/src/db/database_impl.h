// The Database behind jet::Database::open.
//
// It owns the Pager (and through it the File), the text code page and the
// catalog. Reading is done here and in the record sets it creates; row
// writes and statements are in write/database_writes.cpp.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "catalog/catalog.h"
#include "io/file.h"
#include "journal/locking.h"
#include "jet/database.h"
#include "page/pager.h"
#include "sql/filter.h"
#include "value/text.h"

namespace jet::write {
class Writer;
class WriteGate;
}

namespace jet::db {

class DatabaseImpl : public Database {
public:
    DatabaseImpl(std::unique_ptr<io::File> file, std::string path, OpenMode mode);
    ~DatabaseImpl() override;

    Format format() const override { return pager_->format(); }
    int codePage() const override { return codePage_.number(); }
    std::uint8_t engineByte() const override { return pager_->header().engineByte; }
    std::string path() const override { return path_; }
    bool writable() const override { return mode_ == OpenMode::ReadWrite; }

    std::vector<std::string> tableNames(bool includeSystem) const override;
    const TableInfo &table(const std::string &name) const override;
    std::unique_ptr<RecordSet> query(const std::string &sql) override;
    std::unique_ptr<RecordSet> openTable(const std::string &name) override;

    std::int64_t execute(const std::string &sql) override;
    Bookmark insert(const std::string &table, const FieldValues &values) override;
    void update(const std::string &table, Bookmark row, const FieldValues &values) override;
    void remove(const std::string &table, Bookmark row) override;
    void updateIfUnchanged(const std::string &table, Bookmark row, const Row &expected,
                           const FieldValues &values) override;
    void removeIfUnchanged(const std::string &table, Bookmark row, const Row &expected) override;
    Row read(const std::string &table, Bookmark row) override;
    void setTextConversion(const TextConversion &c) override { conversion_ = c; }
    std::unique_ptr<ReadTransaction> beginRead() override;
    void setLockTimeout(int ms) override;
    std::vector<std::string> notices() const override { return notices_; }

    // One read: holds the shared lock (unless this object already holds a
    // lock) and brings the cached view up to date first. Nests.
    class ReadScope {
    public:
        explicit ReadScope(DatabaseImpl &db);
        ~ReadScope();
        ReadScope(const ReadScope &) = delete;
        ReadScope &operator=(const ReadScope &) = delete;

    private:
        DatabaseImpl &db_;
    };
    // Grows each time the view is dropped because the file changed
    // elsewhere (record sets re-read their current row then).
    std::uint64_t viewEpoch() const { return epoch_; }

    // Internals for the layers above the reader.
    page::Pager &pager() { return *pager_; }
    catalog::Catalog &catalog() { return *catalog_; }
    const value::CodePage &textCodePage() const { return codePage_; }
    const TextConversion &textConversion() const { return conversion_; }
    // The catalog entry of a table (any case); throws NoSuchTable.
    const catalog::CatalogEntry &entry(const std::string &name) const;
    std::shared_ptr<const catalog::TableDef> definition(const catalog::CatalogEntry &e) const;
    // Reads the row at a bookmark; nullopt when no live row is there.
    std::optional<Row> readRow(const catalog::TableDef &def, Bookmark b);
    // Forget cached pages, definitions and schemas after the file changed.
    void refresh();
    // The write side (write/database_writes.cpp); throws ReadOnly when the
    // database was opened read-only.
    write::Writer &writer();

private:
    friend class ReadScope;
    friend class Gate;
    std::unique_ptr<RecordSet> select(const sql::Select &sel);
    void enterRead();
    void leaveRead();
    // Under a lock: true when the cached view is current (refreshing it
    // when only the contents changed); false when the file must be
    // reopened first (replaced, or a write cut short to roll back).
    bool bringUpToDate(bool forWrite);
    void reopen();
    // The write side's half of the protocol (write/database_writes.cpp).
    void acquireWrite();
    void releaseWrite();

    std::string path_;
    OpenMode mode_;
    std::unique_ptr<page::Pager> pager_;
    const value::CodePage &codePage_;
    std::unique_ptr<catalog::Catalog> catalog_;
    mutable std::map<std::uint32_t, TableInfo> infos_;
    TextConversion conversion_;
    std::unique_ptr<write::WriteGate> gate_;   // (outlives the writer, which uses it)
    std::unique_ptr<write::Writer> writer_;
    void afterWrite();
public:
    void addNotices(const std::vector<std::string> &n) { notices_.insert(notices_.end(), n.begin(), n.end()); }
private:

    int waitMs_ = journal::kDefaultLockWaitMs;
    int readDepth_ = 0;
    bool readLocked_ = false;   // the outermost read holds the shared lock
    bool writeLocked_ = false;  // the write lock is held (reads need no lock then)
    bool stampKnown_ = false;
    journal::ChangeStamp stamp_;
    std::uint64_t epoch_ = 0;
    bool leftoversCleaned_ = false;
    std::vector<std::string> notices_;
};

// Opens a database held by any File (memory files in tests and fuzzing).
std::unique_ptr<DatabaseImpl> openDatabase(std::unique_ptr<io::File> file, std::string path,
                                           OpenMode mode);

} // namespace jet::db
