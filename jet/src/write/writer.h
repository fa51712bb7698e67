// Row writes: insert, update and delete rows of existing tables, keeping
// data pages, page maps, long values, every index and the table counters
// consistent, each call one atomic change through the rollback journal.
//
// Rules Jet itself enforces are checked before anything is written: a
// required column refuses NULL, a text column that does not allow zero-
// length text refuses "", unique indexes refuse a duplicate key, and a
// table with an index the engine cannot maintain (an unknown sort order,
// say) refuses every write. Columns an insert leaves out get their literal
// default value (or NULL); autonumbers are filled in.
//
// Locking (journal/locking.h): each write (or batch) takes the write lock,
// then reads, checks and decides everything (rows, autonumbers, free space)
// from the committed state, and takes the exclusive lock only to commit.
// A WriteGate (the Database) brings its view of the file up to date when
// the lock is taken and rolls back a write another process left cut short;
// without one, the writer does that itself and drops its cached pages.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "jet/database.h"
#include "jet/recordset.h"
#include "page/pager.h"
#include "write/catalog.h"
#include "write/transaction.h"

namespace jet::write {

// Column values by column name (case-insensitive); a missing name is a
// column the write leaves alone (insert: default or NULL).
using ValueMap = std::map<std::string, Value>;

// How a writer takes the file from other programs and hands it back.
class WriteGate {
public:
    virtual ~WriteGate();
    // Takes the write lock; the pager then shows the committed state.
    // Throws Busy.
    virtual void acquire() = 0;
    virtual void release() = 0;
    // Whether a read of this process holds the shared lock meanwhile (it is
    // kept across the commit).
    virtual bool readLocked() const = 0;
    virtual int waitMs() const = 0;
};

class Writer {
public:
    Writer(page::Pager &pager, std::string path, WriteGate *gate = nullptr);
    ~Writer();

    void setTextConversion(const TextConversion &c) { conversion_ = c; }

    // Typed-text forms used by record sources.
    Bookmark insert(const std::string &table, const FieldValues &values);
    void update(const std::string &table, Bookmark row, const FieldValues &values);
    void remove(const std::string &table, Bookmark row);

    // Value forms (SQL statements, tests).
    Bookmark insertValues(const std::string &table, const ValueMap &values);
    void updateValues(const std::string &table, Bookmark row, const ValueMap &values);

    // Groups many writes into one transaction: one journal, one commit.
    // durable = false skips the syncs (all-or-nothing still holds for
    // failed writes, not for power loss).
    void beginBatch(bool durable = true);
    void commitBatch();
    void rollbackBatch();
    bool inBatch() const { return batch_ != nullptr; }

    // The conditional forms: the row is compared with `expected` under the
    // write lock. Throws Conflict (differs) or NoCurrentRow (deleted).
    void updateIfUnchanged(const std::string &table, Bookmark row, const Row &expected, const FieldValues &values);
    void removeIfUnchanged(const std::string &table, Bookmark row, const Row &expected);

    // Forget what the writer knows of the catalog (the file changed elsewhere).
    void forgetCatalog() { catalog_.clear(); }

    // Every live row of a table, in scan order, with its bookmark.
    std::vector<std::pair<Bookmark, Row>> readAll(const std::string &table);

    // Whether the engine can write to this table; the reason when not.
    std::optional<std::string> unwritableReason(const std::string &table);

    // Durable commits for single writes (default true).
    void setDurable(bool d) { durable_ = d; }
    // How long a write waits for a lock before failing with Busy (without
    // a gate; the gate's own setting otherwise).
    void setLockWait(int ms) { lockWaitMs_ = ms; }
    // Where the journal goes (tests inject faults through it).
    void setJournalFiles(journal::JournalFiles &f) { files_ = &f; }

private:
    struct Op;
    template <class F> auto run(F &&f);
    void lockWrite();
    void unlockWrite();
    void commitTx(Transaction &tx, bool durable);
    int waitMs() const { return gate_ ? gate_->waitMs() : lockWaitMs_; }
    ValueMap convert(const CatalogEntry &e, const TableDef &t, const FieldValues &values);
    const CatalogEntry &entryFor(Transaction &tx, const std::string &table);

    page::Pager &pager_;
    std::string path_;
    WriteGate *gate_;
    TextConversion conversion_;
    bool durable_ = true;
    std::unique_ptr<Transaction> batch_;
    bool batchDurable_ = true;
    bool batchPoisoned_ = false;
    int lockWaitMs_ = 2000;
    journal::JournalFiles *files_ = &journal::posixJournalFiles();
    std::map<std::string, CatalogEntry> catalog_;  // by table name, case folded
};

} // namespace jet::write
