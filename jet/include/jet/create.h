#pragma once

// Creating new database files.
//
// A new file is always a Jet 4 file (the Access 2000 format). It is built
// page by page in memory from the format's rules (no template file), holding
// the system tables Access and the usual readers expect (MSysObjects,
// MSysACEs, MSysQueries, MSysRelationships), then the user tables and their
// rows, and is written in one go: to a temporary file beside the target,
// synced, then renamed over the target. A failure therefore leaves no file
// (or the old file, when overwriting) behind.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jet/schema.h"
#include "jet/value.h"

namespace jet {

// One column of a table to create.
struct ColumnDef {
    std::string name;
    ColumnType type = ColumnType::Text;
    int maxChars = 255;       // TEXT only: 1..255 characters
    // NOT NULL. Stored as the column's Required property (where Access and
    // the writer look for it, so a NULL is refused) and as a column flag
    // (bit 0x02, "may be null", left clear), from which the engine learns it
    // again when it rebuilds the file.
    bool required = false;
    bool autoNumber = false;  // LONG only: the engine numbers new rows 1, 2, ...
};

// One index to create. A primary key is unique and refuses nulls.
struct IndexDef {
    std::string name;
    std::vector<std::string> columns;  // 1..10 key columns, ascending
    bool primaryKey = false;
    bool unique = false;
};

struct TableDef {
    std::string name;
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;
};

// Checks a definition: names (1..64 characters, no duplicates without
// regard to case), types we can create (BOOLEAN, BYTE, INT, LONG, MONEY,
// FLOAT, DOUBLE, DATETIME, TEXT, MEMO), at most one autonumber and one
// primary key, index columns that exist and are not MEMO.
// Throws Error(Syntax) naming the first problem.
void validateTableDef(const TableDef &table);

// Builds a whole new database: tables first, then their rows.
//
//   DatabaseBuilder b;
//   b.addTable(def);
//   b.addRow("clients", {std::monostate{}, std::string("Café du Port")});
//   b.write("/path/new.mdb");
//
// Rows are encoded into pages as they are added; the whole file is held in
// memory until write(), so memory grows with the size of the file built
// (about 1.5 times the file size at the peak).
class DatabaseBuilder {
public:
    DatabaseBuilder();
    ~DatabaseBuilder();
    DatabaseBuilder(const DatabaseBuilder &) = delete;
    DatabaseBuilder &operator=(const DatabaseBuilder &) = delete;

    // Checks the definition as validateTableDef does (Syntax, NoSuchColumn);
    // a table name already used, system tables included, throws Syntax.
    void addTable(const TableDef &table);

    // Adds one row: one value per column, in column order (a shorter row is
    // padded with nulls). Accepted value kinds: null; bool for BOOLEAN;
    // int64 for BYTE/INT/LONG; double for FLOAT/DOUBLE; Currency (or int64)
    // for MONEY; DateTime for DATETIME; UTF-8 string for TEXT/MEMO.
    // A null autonumber gets the next number. Throws NoSuchTable,
    // Conversion (wrong kind or out of range), TooLong, Required.
    // Unique indexes are checked when the file is written.
    void addRow(const std::string &table, const Row &values);

    // Makes the table's autonumber go on after `last` even when no row holds
    // that number (numbers of deleted rows are not handed out again).
    void keepAutoNumber(const std::string &table, std::uint32_t last);

    // Writes the file. Refuses (Error Io, nothing written) when `path`
    // exists and `overwrite` is false; throws DuplicateKey when a unique
    // index would hold a key twice.
    void write(const std::string &path, bool overwrite = false);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Writes a new database holding only the system tables and `tables` (empty).
void createDatabase(const std::string &path, const std::vector<TableDef> &tables = {},
                    bool overwrite = false);

// The data-definition statements the engine understands:
//   CREATE TABLE t (col TYPE [(n)] [NOT NULL] [PRIMARY KEY], ...)
//   CREATE [UNIQUE] INDEX name ON t (col[, col ...])
// Types: TEXT[(n)] / VARCHAR[(n)] / CHAR[(n)], MEMO / LONGTEXT, LONG /
// INTEGER / INT, SHORT / SMALLINT, BYTE, COUNTER / AUTOINCREMENT, DATETIME /
// DATE, BIT / YESNO / BOOLEAN, DOUBLE / FLOAT, SINGLE / REAL, CURRENCY /
// MONEY. Names may be quoted with [brackets]. A COUNTER column is a LONG
// autonumber; PRIMARY KEY makes an index named "PrimaryKey".
struct DdlStatement {
    enum class Kind { CreateTable, CreateIndex };
    Kind kind = Kind::CreateTable;
    TableDef table;           // CreateTable: the new table
    std::string indexTable;   // CreateIndex: the table to index
    IndexDef index;           // CreateIndex: the new index
};

// True when `sql` starts with CREATE (the caller then uses parseDdl).
bool isDdl(const std::string &sql);

// Throws Syntax on anything else than the forms above.
DdlStatement parseDdl(const std::string &sql);

// Applies one CREATE TABLE / CREATE INDEX to a Jet 4 database file made by
// this engine (or another file holding only tables: no queries, forms,
// relationships or Access objects). Under the write and exclusive locks
// from start to end (see Database), the whole file is read and rebuilt
// under a temporary name with the new table or index, then renamed over the
// old one with the old one's owner and permissions, so that a failure
// leaves it as it was. Other programs that have it open notice the new
// file at their next read or write and open it again (their bookmarks do
// not carry over). Throws ReadOnly (a file we may not write), Busy, NoSuchTable,
// Syntax, DuplicateKey (a new unique index over rows that repeat a key),
// Unsupported (a file holding objects or column types this engine does not
// re-create), or the errors of reading the file.
void executeDdl(const std::string &path, const std::string &sql);

} // namespace jet
