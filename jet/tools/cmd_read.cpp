// Read-only commands: info, tables, schema, dump, export, sql.
#include <algorithm>
#include <ostream>

#include "command.h"
#include "jet/create.h"
#include "jet/dump.h"
#include "jet/jet.h"

namespace jet::tool {

namespace {

// Keeps the text after the last '/', or the whole path if there is none. For example, "dir/a.mdb"
// gives "a.mdb".
std::string baseName(const std::string &path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int info(const std::vector<std::string> &a, std::ostream &out)
{
    auto db = openDatabase(a[0]);
    // Any format other than Jet3 is reported as Jet 4.
    out << "file: " << baseName(a[0]) << "\n"
        << "engine: " << engineName(db->engineByte()) << "\n"
        << "format: " << (db->format() == Format::Jet3 ? "Jet 3 (Access 97)" : "Jet 4 (Access 2000-2003)") << "\n"
        << "code page: " << db->codePage() << "\n"
        << "tables: " << db->tableNames(false).size() << "\n";
    return 0;
}

int tables(const std::vector<std::string> &a, std::ostream &out)
{
    auto db = openDatabase(a[0]);
    for (const auto &n : db->tableNames(false))
        out << n << "\n";
    return 0;
}

// Prints one table as a header line, then one indented line per column and one per index.
void schemaOf(Database &db, const std::string &name, std::ostream &out)
{
    const TableInfo &t = db.table(name);
    out << "TABLE " << t.name << " (" << t.rowCount << " rows)\n";
    for (const auto &c : t.columns) {
        out << "  " << c.name << " " << columnTypeName(c.type);
        if (c.type == ColumnType::Text)
            out << "(" << c.maxChars() << ")";
        if (c.type == ColumnType::Numeric)
            out << "(" << int(c.precision) << "," << int(c.scale) << ")";
        if (c.autoNumber)
            out << " AUTONUMBER";
        out << "\n";
    }
    for (const auto &ix : t.indexes) {
        out << "  INDEX " << ix.name << " (";
        for (std::size_t i = 0; i < ix.columns.size(); ++i)
            out << (i ? ", " : "") << ix.columns[i].name << (ix.columns[i].ascending ? "" : " DESC");
        out << ")";
        // A primary key is printed only as PRIMARY KEY, never also as UNIQUE.
        if (ix.primaryKey)
            out << " PRIMARY KEY";
        else if (ix.unique)
            out << " UNIQUE";
        if (ix.foreignKey)
            out << " FOREIGN KEY";
        if (ix.ignoreNulls)
            out << " IGNORE NULLS";
        if (ix.required)
            out << " REQUIRED";
        out << "\n";
    }
}

int schema(const std::vector<std::string> &a, std::ostream &out)
{
    auto db = openDatabase(a[0]);
    // With a table name, only that table is printed. Otherwise all tables are printed sorted by
    // name, with a blank line between them.
    if (a.size() > 1) {
        schemaOf(*db, a[1], out);
        return 0;
    }
    auto names = db->tableNames(false);
    std::sort(names.begin(), names.end());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i)
            out << "\n";
        schemaOf(*db, names[i], out);
    }
    return 0;
}

int dumpJson(const std::vector<std::string> &a, std::ostream &out)
{
    auto db = openDatabase(a[0]);
    // The object returned by beginRead is held until the command returns, so the whole dump is
    // taken within that one read.
    auto oneState = db->beginRead();
    jet::dumpJson(*db, baseName(a[0]), out);
    return 0;
}

int exportCsv(const std::vector<std::string> &a, std::ostream &out)
{
    auto db = openDatabase(a[0]);
    auto oneState = db->beginRead();
    auto rs = db->openTable(a[1]);
    jet::exportCsv(*rs, out);
    return 0;
}

int sqlCsv(const std::vector<std::string> &a, std::ostream &out)
{
    // Statements are routed by kind: DDL goes by file path without opening a Database here, DML
    // opens read-write, and anything else is a read-only query exported as CSV.
    if (isDdl(a[1])) {
        // CREATE TABLE / CREATE INDEX: the file is rebuilt with the new object.
        executeDdl(a[0], a[1]);
        return 0;
    }
    if (isDml(a[1])) {
        // INSERT / UPDATE / DELETE: print the number of rows changed.
        auto db = openDatabase(a[0], OpenMode::ReadWrite);
        out << db->execute(a[1]) << "\n";
        return 0;
    }
    auto db = openDatabase(a[0]);
    auto oneState = db->beginRead();
    auto rs = db->query(a[1]);
    jet::exportCsv(*rs, out);
    return 0;
}

} // namespace

// Each registration adds to the registry in the order these initializers run; usage() lists
// commands in that order.
JET_COMMAND({"info", "FILE", 1, 1, info});
JET_COMMAND({"tables", "FILE", 1, 1, tables});
JET_COMMAND({"schema", "FILE [TABLE]", 1, 2, schema});
JET_COMMAND({"dump", "FILE", 1, 1, dumpJson});
JET_COMMAND({"export", "FILE TABLE", 2, 2, exportCsv});
JET_COMMAND({"sql", "FILE \"SELECT ...|INSERT ...|UPDATE ...|DELETE ...|CREATE TABLE ...|CREATE INDEX ...\"", 2, 2, sqlCsv});

} // namespace jet::tool
