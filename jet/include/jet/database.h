#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jet/recordset.h"
#include "jet/schema.h"
#include "jet/value.h"

namespace jet {

enum class OpenMode { ReadOnly, ReadWrite };

// A field value handed to a write, as a user typed it: text to be converted
// to the column's type (see Database::insert), or NULL.
using FieldText = std::optional<std::string>;
using FieldValues = std::map<std::string, FieldText>;   // column name -> value

// Options that change how typed text is read.
struct TextConversion {
    // Order of a numeric date such as 03/04/2001: true = day first
    // (French and the default), false = month first.
    bool dayFirst = true;
};

// Holds one committed state of the file for a series of reads (see
// Database::beginRead). Releasing it (destroying it) lets writers in again.
class ReadTransaction {
public:
    virtual ~ReadTransaction();

protected:
    ReadTransaction() = default;
};

// An open .mdb file.
//
// Opening only reads the header and the catalog; rows are read on demand,
// so memory grows with the rows a caller touches, not with the file.
//
// Several programs (and several Database objects) may have one file open
// at once; they coordinate through advisory byte-range locks on the file,
// which the kernel drops when a program dies:
//   * Each read (a query, a move or a row fetch of a record set, read(),
//     table()) holds a shared lock while it runs and sees one committed
//     state. beginRead() holds one state across many calls (an export).
//     At the start of each read the engine checks a change counter kept
//     beside the file ("FILE-counter") and drops its cached pages, catalog
//     and definitions when another program has committed since; a file
//     replaced by a rebuild (CREATE TABLE / INDEX) is reopened.
//   * A write takes the write lock, then decides (rows a WHERE selects,
//     autonumbers, free space) from the committed state, copies the pages
//     it will change to a rollback journal beside the file
//     ("FILE-journal"), waits for running reads to end, changes the file
//     and syncs it. The journal says which file and state it belongs to;
//     one left by a crash is rolled back at the next open or write, one
//     that does not match the file is moved aside (see notices()).
//   * No lock is waited for longer than the lock timeout (3 s unless
//     setLockTimeout says otherwise): past it the call throws Busy and
//     nothing is changed. A file system without working locks gives
//     Error(Io) whose text starts with "file locking is not available".
class Database {
public:
    // Opens a file. Throws NotFound, Io, Unsupported (not .mdb, .accdb),
    // Encrypted (password or encoded pages), Corrupt, ReadOnly (ReadWrite
    // asked on a file that cannot be written).
    static std::unique_ptr<Database> open(const std::string &path,
                                          OpenMode mode = OpenMode::ReadOnly);
    virtual ~Database();

    virtual Format format() const = 0;
    virtual int codePage() const = 0;           // text code page (Jet 3 text), e.g. 1252
    virtual std::uint8_t engineByte() const = 0; // byte 0x14 of the header
    virtual std::string path() const = 0;
    virtual bool writable() const = 0;

    // Names of the user tables (optionally also system tables), in catalog order.
    virtual std::vector<std::string> tableNames(bool includeSystem = false) const = 0;
    // Schema of one table; the name matches without regard to case.
    // Throws NoSuchTable.
    virtual const TableInfo &table(const std::string &name) const = 0;

    // Runs a table name or one of the SELECT forms the engine understands:
    //   NAME
    //   SELECT * FROM t
    //   SELECT * FROM t WHERE f = 'text'          (Access text equality: no case)
    //   SELECT * FROM t WHERE f IS NULL
    //   SELECT * FROM t WHERE f IS NOT NULL
    //   SELECT * FROM t WHERE f = 123            (also TRUE / FALSE)
    //   ... conditions joined by AND; names may be written [in brackets]
    // Trailing blanks are allowed. Names match without regard to case.
    // When the first condition compares an indexed text field, the index
    // finds the rows. Anything else throws Syntax, NoSuchTable,
    // NoSuchColumn or Conversion (a literal of the wrong type).
    virtual std::unique_ptr<RecordSet> query(const std::string &sql) = 0;

    // All rows of one table, in table order, without parsing any SQL (the
    // name may hold any character). Throws NoSuchTable.
    virtual std::unique_ptr<RecordSet> openTable(const std::string &name) = 0;

    // Runs INSERT / UPDATE / DELETE (and, on created files, CREATE TABLE /
    // CREATE INDEX); returns the number of rows changed.
    virtual std::int64_t execute(const std::string &sql) = 0;

    // Row writes used by record sources. Values are typed text converted to
    // each column's type (numbers, dates day-first or ISO, booleans, currency);
    // columns left out get their literal default or NULL; autonumbers are
    // filled. Every refusal (Required, ZeroLength, TooLong, Conversion,
    // DuplicateKey, IndexUnsupported, ReadOnly, Busy) throws and leaves the
    // file unchanged. Each call is one atomic, journalled write.
    virtual Bookmark insert(const std::string &table, const FieldValues &values) = 0;
    virtual void update(const std::string &table, Bookmark row, const FieldValues &values) = 0;
    virtual void remove(const std::string &table, Bookmark row) = 0;

    // The same writes for a caller that shows a row to a user and writes it
    // back later: they go ahead only when the row still holds `expected`
    // (the values the caller read). Throws Conflict when another writer has
    // changed it since, NoCurrentRow when it has been deleted; nothing is
    // written then. The engine's databases compare under the write lock, so
    // that no other program can write between the comparison and the
    // write. (The base versions, for wrappers of a Database, compare with
    // read() and then call update() / remove().)
    virtual void updateIfUnchanged(const std::string &table, Bookmark row, const Row &expected,
                                   const FieldValues &values);
    virtual void removeIfUnchanged(const std::string &table, Bookmark row, const Row &expected);

    // Reads one row by bookmark. Throws NoCurrentRow when the row was deleted.
    virtual Row read(const std::string &table, Bookmark row) = 0;

    virtual void setTextConversion(const TextConversion &c) = 0;

    // Keeps one committed state for every read made until the returned
    // object is destroyed (writers of other programs wait meanwhile, up to
    // their lock timeout). Throws Busy.
    virtual std::unique_ptr<ReadTransaction> beginRead();
    // The longest wait for a lock, in milliseconds (default 3000).
    virtual void setLockTimeout(int ms);
    // What the engine did on its own that a user may want to know (a
    // journal of another file moved aside), one line each, oldest first.
    virtual std::vector<std::string> notices() const;

protected:
    Database() = default;
};

// True when the first word of `sql` is INSERT, UPDATE or DELETE (in any
// case, after any blanks): a statement for Database::execute, where the
// SELECT forms go to query() and CREATE to executeDdl (see isDdl). Only
// that word is looked at; the statement may still be refused as Syntax.
bool isDml(const std::string &sql);

} // namespace jet
