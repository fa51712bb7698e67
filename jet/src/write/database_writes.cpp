// Row writes and data-changing statements of the Database.
#include "convert/text_to_value.h"
#include "db/database_impl.h"
#include "journal/journal.h"
#include "write/dml.h"
#include "write/writer.h"

namespace jet::db {

// Forwards the writer's lock calls and lock-state queries to DatabaseImpl. It holds a reference,
// so it must not outlive the database.
class Gate final : public write::WriteGate {
public:
    explicit Gate(DatabaseImpl &db) : db_(db) {}
    void acquire() override { db_.acquireWrite(); }
    void release() override { db_.releaseWrite(); }
    bool readLocked() const override { return db_.readLocked_; }
    int waitMs() const override { return db_.waitMs_; }

private:
    DatabaseImpl &db_;
};

// ReadOnly is thrown before anything is built. The Gate and Writer are created once. With an empty
// path the writer gets no gate, so acquireWrite never runs. The text conversion is reapplied on
// every call, so later changes reach an existing writer.
write::Writer &DatabaseImpl::writer()
{
    if (mode_ != OpenMode::ReadWrite)
        throw Error(ErrorCode::ReadOnly, "the database is open read-only: " + path_);
    if (!gate_) gate_ = std::make_unique<Gate>(*this);
    if (!writer_) writer_ = std::make_unique<write::Writer>(*pager_, path_, path_.empty() ? nullptr : gate_.get());
    writer_->setTextConversion(conversion_);
    return *writer_;
}

// Each round reopens when the file is a snapshot or the path now names another file, and gives up
// with Busy after five rounds. After taking the reserved lock it rolls back any hot journal,
// refreshes state and drops the writer's catalog cache when the change stamp moved or was unknown.
// Any exception releases the reserved lock.
void DatabaseImpl::acquireWrite()
{
    const std::string jpath = journal::journalPathFor(path_);
    for (int round = 0;; ++round) {
        if (round == 5)
            throw Error(ErrorCode::Busy, "the database kept changing while it was being opened again: " + path_);
        io::File &f = pager_->file();
        if (f.isSnapshot() || !f.sameFileAs(path_)) {
            // Replaced by a rebuild, or a write cut short still to roll back.
            reopen();
            continue;
        }
        journal::lockReserved(f, waitMs_);
        try {
            // The file may have been replaced while this process waited for the lock.
            if (!f.sameFileAs(path_)) {
                journal::unlockReserved(f);
                reopen();
                continue;
            }
            if (journal::hotJournal(f, jpath)) {
                // A writer died in the middle of a commit: put the old pages back.
                journal::lockExclusive(f, waitMs_);
                try {
                    journal::recover(f, jpath, journal::posixJournalFiles(), &notices_);
                    // The stamp is bumped after recovery, so other processes can see that pages
                    // changed.
                    journal::bumpStamp(journal::counterPathFor(path_), path_);
                } catch (...) {
                    journal::unlockExclusive(f, readLocked_);
                    throw;
                }
                journal::unlockExclusive(f, readLocked_);
            }
            const journal::ChangeStamp before = stamp_;
            const bool known = stampKnown_;
            bringUpToDate(true);
            // bringUpToDate may move stamp_, and a changed or first-seen stamp means the cached
            // catalog may be out of date.
            if (!known || !(before == stamp_)) {
                if (writer_) writer_->forgetCatalog();
            }
            // Leftovers are removed only once per database object.
            if (!leftoversCleaned_) {
                journal::removeRebuildLeftovers(path_);
                leftoversCleaned_ = true;
            }
        } catch (...) {
            journal::unlockReserved(f);
            throw;
        }
        // writeLocked_ is set only after every step above has succeeded.
        writeLocked_ = true;
        return;
    }
}

void DatabaseImpl::releaseWrite()
{
    // Still under the write lock: the counter is our own commit's.
    stamp_ = journal::readStamp(journal::counterPathFor(path_));
    // Recording the stamp lets the next acquireWrite tell whether another process committed in
    // between.
    stampKnown_ = true;
    writeLocked_ = false;
    // The lock is released last, so the stamp read above cannot include another process's commit.
    journal::unlockReserved(pager_->file());
}

void DatabaseImpl::afterWrite()
{
    // Pages were invalidated by the writer; definitions hold counters.
    catalog_->forgetDefinitions();
    infos_.clear();
}

Bookmark DatabaseImpl::insert(const std::string &table, const FieldValues &values)
{
    // The destructor runs afterWrite on return and on exception, so cached definitions are dropped
    // even when the write fails.
    struct After { DatabaseImpl *d; ~After() { d->afterWrite(); } } after{this};
    return writer().insert(table, values);
}

void DatabaseImpl::update(const std::string &table, Bookmark row, const FieldValues &values)
{
    struct After { DatabaseImpl *d; ~After() { d->afterWrite(); } } after{this};
    writer().update(table, row, values);
}

void DatabaseImpl::remove(const std::string &table, Bookmark row)
{
    struct After { DatabaseImpl *d; ~After() { d->afterWrite(); } } after{this};
    writer().remove(table, row);
}

void DatabaseImpl::updateIfUnchanged(const std::string &table, Bookmark row, const Row &expected,
                                     const FieldValues &values)
{
    struct After { DatabaseImpl *d; ~After() { d->afterWrite(); } } after{this};
    writer().updateIfUnchanged(table, row, expected, values);
}

void DatabaseImpl::removeIfUnchanged(const std::string &table, Bookmark row, const Row &expected)
{
    struct After { DatabaseImpl *d; ~After() { d->afterWrite(); } } after{this};
    writer().removeIfUnchanged(table, row, expected);
}

namespace {

// A Boolean literal for a non-Boolean column is converted as the text "-1" or "0", so TRUE stored
// into a number column gives -1.
Value dmlValue(const TableInfo &t, const std::string &column, const write::DmlValue &v, const TextConversion &conv,
               Format f)
{
    const int i = t.columnIndex(column);
    if (i < 0) throw Error(ErrorCode::NoSuchColumn, "no such column: " + column);
    const Column &c = t.columns[static_cast<std::size_t>(i)];
    switch (v.kind) {
    case write::DmlValue::Kind::Null: return Value{};
    case write::DmlValue::Kind::Boolean:
        if (c.type == ColumnType::Boolean) return v.text == "true";
        return convert::textToValue(c, v.text == "true" ? "-1" : "0", conv, f);
    default: return convert::textToValue(c, v.text, conv, f);
    }
}

} // namespace

std::int64_t DatabaseImpl::execute(const std::string &sql)
{
    if (!write::isDml(sql))
        throw Error(ErrorCode::Syntax, "expected INSERT, UPDATE or DELETE");
    const write::Dml d = write::parseDml(sql);
    write::Writer &w = writer();
    const TableInfo &info = table(d.table);
    const std::string tableName = info.name;
    write::ValueMap values;
    for (const auto &[col, v] : d.values) {
        const int i = info.columnIndex(col);
        if (i < 0) throw Error(ErrorCode::NoSuchColumn, "no such column: " + col);
        // Keys are the column names as the table spells them, not as the statement wrote them.
        values[info.columns[static_cast<std::size_t>(i)].name] = dmlValue(info, col, v, conversion_, format());
    }
    // afterWrite is scheduled only after the values are converted, so a conversion error here
    // skips it.
    struct After { DatabaseImpl *d; ~After() { d->afterWrite(); } } after{this};
    if (d.kind == write::Dml::Kind::Insert) {
        w.insertValues(tableName, values);
        // An INSERT always reports one row.
        return 1;
    }
    // The rows to change are chosen under the write lock, from the
    // committed state, with the SELECT machinery.
    std::vector<Bookmark> rows;
    // The matching rows are selected inside the batch, and any exception below rolls the batch
    // back.
    w.beginBatch(true);
    try {
        {
            // The table name is bracketed, and the WHERE text is passed through unchanged.
            auto rs = query("SELECT * FROM [" + tableName + "]" + (d.where.empty() ? "" : " WHERE " + d.where));
            // The inner block ends the result set's scope before any row is changed.
            if (!rs->empty())
                for (rs->moveFirst(); !rs->eof(); rs->moveNext()) rows.push_back(rs->bookmark());
        }
        if (rows.empty()) {
            // When nothing matched, the batch is rolled back and 0 rows are reported.
            w.rollbackBatch();
            return 0;
        }
        for (const Bookmark &b : rows) {
            if (d.kind == write::Dml::Kind::Update) w.updateValues(tableName, b, values);
            else w.remove(tableName, b);
        }
        w.commitBatch();
    } catch (...) {
        w.rollbackBatch();
        throw;
    }
    // The count is the number of rows matched, each of which was updated or removed.
    return static_cast<std::int64_t>(rows.size());
}

} // namespace jet::db

namespace jet {

// Exposes the DML check without the write namespace.
bool isDml(const std::string &sql) { return write::isDml(sql); }

} // namespace jet
