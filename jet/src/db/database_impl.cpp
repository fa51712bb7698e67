/*
 * Opens a database file and serves reads from a cached pager and catalog, with every read inside a
 * nesting ReadScope. The outermost scope takes the shared file lock and compares the change stamp
 * with the last one seen. If the contents changed, it rebuilds the catalog and bumps the epoch. If
 * the file was replaced or a hot journal is pending, it drops the lock, reopens the file and tries
 * again, up to five attempts. Table lookups, selects and bookmark reads all enter such a scope
 * before touching the catalog or pager.
 */
#include "db/database_impl.h"

#include <algorithm>

#include "db/record_set.h"
#include "index/index_lookup.h"
#include "journal/journal.h"
#include "write/writer.h"
#include "row/row_layout.h"
#include "row/table_scan.h"

namespace jet {

Database::~Database() = default;
RecordSet::~RecordSet() = default;
ReadTransaction::~ReadTransaction() = default;

namespace {
class NoReadTransaction final : public ReadTransaction {};
} // namespace

// The row is read again and compared with the caller's copy; any difference throws Conflict and
// nothing is written. The read and the update are two separate calls on this object.
void Database::updateIfUnchanged(const std::string &table, Bookmark row, const Row &expected,
                                 const FieldValues &values)
{
    if (read(table, row) != expected)
        throw Error(ErrorCode::Conflict, "the row was changed by another program since it was read");
    update(table, row, values);
}

void Database::removeIfUnchanged(const std::string &table, Bookmark row, const Row &expected)
{
    if (read(table, row) != expected)
        throw Error(ErrorCode::Conflict, "the row was changed by another program since it was read");
    remove(table, row);
}

// Base-class behaviour: no lock is held, the timeout is ignored and there are no notices.
// DatabaseImpl overrides all three.
std::unique_ptr<ReadTransaction> Database::beginRead() { return std::make_unique<NoReadTransaction>(); }
void Database::setLockTimeout(int) {}
std::vector<std::string> Database::notices() const { return {}; }

std::unique_ptr<Database> Database::open(const std::string &path, OpenMode mode)
{
    // A journal left by an interrupted write is rolled back before anything is read.
    std::vector<std::string> notices;
    auto file = journal::openDatabaseFile(path, mode == OpenMode::ReadWrite, &notices);
    // Notices gathered while the journal was handled are attached only once the database object
    // exists to hold them.
    auto db = db::openDatabase(std::move(file), path, mode);
    db->addNotices(notices);
    return db;
}

namespace db {

std::unique_ptr<DatabaseImpl> openDatabase(std::unique_ptr<io::File> file, std::string path,
                                           OpenMode mode)
{
    return std::make_unique<DatabaseImpl>(std::move(file), std::move(path), mode);
}

DatabaseImpl::DatabaseImpl(std::unique_ptr<io::File> file, std::string path, OpenMode mode)
    : path_(std::move(path)), mode_(mode),
      pager_(std::make_unique<page::Pager>(std::move(file))),
      codePage_(value::sharedCodePage(page::textCodePage(pager_->header())))
{
    // The catalog is read under the read lock, like every read.
    ReadScope scope(*this);
    // catalog_ may already be built, because entering the scope can run bringUpToDate, which
    // refreshes. With an empty path no locking happens, so the catalog is built here.
    if (!catalog_) refresh();
}

DatabaseImpl::~DatabaseImpl() = default;  // (writer_ needs the complete type)

DatabaseImpl::ReadScope::ReadScope(DatabaseImpl &db) : db_(db) { db_.enterRead(); }
DatabaseImpl::ReadScope::~ReadScope() { db_.leaveRead(); }

namespace {
// Keeps one ReadScope alive for the object's lifetime. Every read until it is destroyed nests
// inside one shared lock and sees one view.
class HeldRead final : public ReadTransaction {
public:
    explicit HeldRead(DatabaseImpl &db) : scope_(db) {}

private:
    DatabaseImpl::ReadScope scope_;
};
} // namespace

std::unique_ptr<ReadTransaction> DatabaseImpl::beginRead() { return std::make_unique<HeldRead>(*this); }

// Negative timeouts are clamped to 0.
void DatabaseImpl::setLockTimeout(int ms) { waitMs_ = ms < 0 ? 0 : ms; }

void DatabaseImpl::enterRead()
{
    // Only the outermost scope does any work. Under the write lock, or with an empty path, no
    // shared lock is taken. The depth is still counted so that leaveRead stays balanced.
    if (readDepth_++ > 0 || writeLocked_ || path_.empty()) return;
    try {
        for (int round = 0;; ++round) {
            io::File &f = pager_->file();
            journal::lockShared(f, waitMs_);
            bool current = false;
            try {
                // If refreshing throws, the shared lock is released before rethrowing, so a failed
                // read leaves no lock behind.
                current = bringUpToDate(false);
            } catch (...) {
                journal::unlockShared(f);
                throw;
            }
            if (current) {
                readLocked_ = true;
                journal::pausePoint("read-locked");
                return;
            }
            // The view cannot be made current through this handle. The lock is dropped and the
            // file reopened, which may roll a journal back. Rounds 0 to 4 give five attempts
            // before Busy.
            journal::unlockShared(f);
            if (round == 4)
                throw Error(ErrorCode::Busy, "the database kept changing while it was being opened again: " + path_);
            reopen();
        }
    } catch (...) {
        // Undoes the depth increment, so a failed outermost enter owes no leaveRead.
        --readDepth_;
        throw;
    }
}

void DatabaseImpl::leaveRead()
{
    // readLocked_ is false when no lock was taken (write-locked or no path). Only a lock that was
    // actually taken is released.
    if (--readDepth_ > 0 || !readLocked_) return;
    readLocked_ = false;
    journal::unlockShared(pager_->file());
}

bool DatabaseImpl::bringUpToDate(bool forWrite)
{
    io::File &f = pager_->file();
    const journal::ChangeStamp now = journal::readStamp(journal::counterPathFor(path_));
    // Fast path: the stamp is unchanged and the handle is a normal file, so the cached view is
    // valid without refreshing.
    if (stampKnown_ && now == stamp_ && !f.isSnapshot()) return true;
    const std::string jpath = journal::journalPathFor(path_);
    // A snapshot handle serves reads only while the journal is still valid and not for a write. It
    // refreshes only when the catalog is missing or the stamp moved. Otherwise it returns false,
    // which forces a reopen.
    if (f.isSnapshot()) {
        // Showing the state before a write cut short: until someone rolls it back.
        if (journal::readJournal(jpath).valid && !forWrite) {
            if (!catalog_ || !stampKnown_ || !(now == stamp_)) {
                refresh();
                ++epoch_;
            }
            stamp_ = now;
            stampKnown_ = true;
            return true;
        }
        return false;
    }
    // A different file now sits at the path, or a hot journal is pending; both need a reopen, not
    // a refresh.
    if (!f.sameFileAs(path_)) return false;
    if (journal::hotJournal(f, jpath)) return false;
    // The stamp changed or was never known. Cached pages and the catalog are rebuilt, and the
    // epoch bump makes record sets re-read their current row.
    refresh();
    ++epoch_;
    stamp_ = now;
    stampKnown_ = true;
    return true;
}

void DatabaseImpl::reopen()
{
    std::vector<std::string> notices;
    // Reopening waits with the same timeout as locking does.
    auto f = journal::openDatabaseFile(path_, mode_ == OpenMode::ReadWrite, &notices, waitMs_);
    addNotices(notices);
    pager_->reset(std::move(f));
    if (writer_) writer_->forgetCatalog();  // (it may be the caller: kept)
    stampKnown_ = false;
    // Clearing the stamp and catalog forces the next bringUpToDate to refresh from the new file.
    catalog_.reset();
    infos_.clear();
    ++epoch_;
}

void DatabaseImpl::refresh()
{
    // The file size is re-read and cached pages are dropped before the new catalog reads through
    // the pager. Table infos from the old catalog are discarded.
    pager_->refreshSize();
    pager_->invalidateAll();
    catalog_ = std::make_unique<catalog::Catalog>(*pager_, codePage_);
    infos_.clear();
}

std::vector<std::string> DatabaseImpl::tableNames(bool includeSystem) const
{
    // The const_cast is needed because entering the scope may refresh the catalog and caches.
    ReadScope scope(const_cast<DatabaseImpl &>(*this));
    std::vector<std::string> out;
    for (const auto *e : catalog_->tables(includeSystem))
        out.push_back(e->name);
    return out;
}

const catalog::CatalogEntry &DatabaseImpl::entry(const std::string &name) const
{
    const catalog::CatalogEntry *e = catalog_->findTable(name);
    if (!e)
        throw Error(ErrorCode::NoSuchTable, "no such table: " + name);
    return *e;
}

std::shared_ptr<const catalog::TableDef> DatabaseImpl::definition(const catalog::CatalogEntry &e) const
{
    return catalog_->definition(e);
}

const TableInfo &DatabaseImpl::table(const std::string &name) const
{
    ReadScope scope(const_cast<DatabaseImpl &>(*this));
    const catalog::CatalogEntry &e = entry(name);
    // infos_ is keyed by definition page and filled on first request. std::map keeps the returned
    // references valid until refresh or reopen clears it.
    auto it = infos_.find(e.tdefPage());
    if (it != infos_.end())
        return it->second;
    auto def = definition(e);
    return infos_.emplace(e.tdefPage(), def->info(e.name, e.isSystem())).first->second;
}

std::unique_ptr<RecordSet> DatabaseImpl::openTable(const std::string &name)
{
    sql::Select sel;
    sel.table = name;
    return select(sel);
}

std::unique_ptr<RecordSet> DatabaseImpl::query(const std::string &statement)
{
    return select(sql::parseSelect(statement));
}

std::unique_ptr<RecordSet> DatabaseImpl::select(const sql::Select &sel)
{
    ReadScope scope(*this);
    const catalog::CatalogEntry &e = entry(sel.table);
    auto def = definition(e);
    sql::Filter filter(sel, *def);
    // nullopt means no index narrows the search, and the record set then scans the whole table.
    std::optional<std::vector<Bookmark>> candidates =
        index::candidatesFor(*pager_, *def, filter, codePage_);
    return std::make_unique<TableRecordSet>(*this, e.name, def, std::move(filter),
                                            std::move(candidates));
}

std::optional<Row> DatabaseImpl::readRow(const catalog::TableDef &def, Bookmark b)
{
    // keep holds the page the row bytes point into until decoding finishes.
    page::PageRef keep;
    auto bytes = row::rowAtBookmark(*pager_, def, b, keep);
    if (!bytes)
        return std::nullopt;
    return row::decodeRow(*bytes, def, pager_->format(), codePage_, *pager_);
}

Row DatabaseImpl::read(const std::string &table, Bookmark b)
{
    ReadScope scope(*this);
    auto def = definition(entry(table));
    auto row = readRow(*def, b);
    // A bookmark that no longer names a live row gives NoCurrentRow.
    if (!row)
        throw Error(ErrorCode::NoCurrentRow, "the row no longer exists");
    return std::move(*row);
}

} // namespace db
} // namespace jet
