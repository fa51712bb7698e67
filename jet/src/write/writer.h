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
// Locking: each write (or batch) takes the file's advisory write lock, rolls
// back a journal another process may have left, and drops cached pages
// before reading, so two processes never write at once and a writer never
// works on stale pages.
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

class Writer {
public:
    Writer(page::Pager &pager, std::string path);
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

    // Every live row of a table, in scan order, with its bookmark.
    std::vector<std::pair<Bookmark, Row>> readAll(const std::string &table);

    // Whether the engine can write to this table; the reason when not.
    std::optional<std::string> unwritableReason(const std::string &table);

    // Durable commits for single writes (default true).
    void setDurable(bool d) { durable_ = d; }
    // How long a write waits for another writer before failing with Locked.
    void setLockWait(int ms) { lockWaitMs_ = ms; }
    // Where the journal goes (tests inject faults through it).
    void setJournalFiles(journal::JournalFiles &f) { files_ = &f; }

private:
    struct Op;
    template <class F> auto run(F &&f);
    ValueMap convert(const CatalogEntry &e, const TableDef &t, const FieldValues &values);
    const CatalogEntry &entryFor(Transaction &tx, const std::string &table);

    page::Pager &pager_;
    std::string path_;
    TextConversion conversion_;
    bool durable_ = true;
    std::unique_ptr<Transaction> batch_;
    bool batchDurable_ = true;
    bool batchPoisoned_ = false;
    int lockWaitMs_ = 2000;
    journal::JournalFiles *files_ = &journal::posixJournalFiles();
    std::map<std::string, CatalogEntry> catalog_;  // by lower-case table name
};

} // namespace jet::write
