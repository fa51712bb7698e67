// CREATE TABLE / CREATE INDEX on an existing file: the file is read whole
// through the engine's reader and built again with the new object, under
// the exclusive lock from start to end. The new file replaces the old one
// by a rename; other programs notice the change of the counter and of the
// file behind the name, and open it again.

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "create/rebuild.h"
#include "create/table_layout.h"
#include "db/database_impl.h"
#include "io/file.h"
#include "journal/journal.h"
#include "journal/locking.h"
#include "util/bytes.h"
#include "jet/create.h"
#include "jet/database.h"
#include "jet/error.h"

namespace jet {
namespace {

using create::sameName;

[[noreturn]] void unsupported(const std::string &text) { throw Error(ErrorCode::Unsupported, text); }

bool creatableType(ColumnType t)
{
    switch (t) {
    case ColumnType::Boolean: case ColumnType::Byte: case ColumnType::Int: case ColumnType::Long:
    case ColumnType::Money: case ColumnType::Float: case ColumnType::Double: case ColumnType::DateTime:
    case ColumnType::Text: case ColumnType::Memo:
        return true;
    default:
        return false;
    }
}

// Checks that the catalog holds nothing but tables and the containers every
// file has; returns the catalog id (TDEF page) of each user table.
std::map<std::string, std::uint32_t> userTableIds(Database &db)
{
    static const std::set<std::string> ownSystemTables = {"MSysObjects", "MSysACEs", "MSysQueries",
                                                          "MSysRelationships"};
    for (const std::string &name : db.tableNames(true)) {
        const TableInfo &t = db.table(name);
        if (t.system && !ownSystemTables.count(name))
            unsupported("the file holds objects this engine does not re-create (" + name + ")");
    }
    for (const char *name : {"MSysQueries", "MSysRelationships"})
        if (!db.openTable(name)->empty())
            unsupported(std::string("the file holds ") + (name[4] == 'Q' ? "queries" : "relationships")
                        + ", which this engine does not re-create");
    const TableInfo &objects = db.table("MSysObjects");
    int idCol = objects.columnIndex("Id"), typeCol = objects.columnIndex("Type"),
        nameCol = objects.columnIndex("Name"), flagsCol = objects.columnIndex("Flags");
    if (idCol < 0 || typeCol < 0 || nameCol < 0 || flagsCol < 0) throw Error(ErrorCode::Corrupt, "catalog columns missing");
    std::map<std::string, std::uint32_t> ids;
    auto rs = db.openTable("MSysObjects");
    for (bool more = !rs->empty(); more && !rs->eof(); rs->moveNext()) {
        const Row &r = rs->current();
        const auto *type = std::get_if<std::int64_t>(&r[typeCol]);
        const auto *id = std::get_if<std::int64_t>(&r[idCol]);
        const auto *name = std::get_if<std::string>(&r[nameCol]);
        const auto *flags = std::get_if<std::int64_t>(&r[flagsCol]);
        if (!type || !id || !name) throw Error(ErrorCode::Corrupt, "catalog row without id, type or name");
        if (*type == 2 || *type == 3) continue;   // database object and containers
        if (*type != 1) unsupported("the file holds objects this engine does not re-create (" + *name + ")");
        if (!flags || (*flags & 0x80000002) == 0) ids[*name] = std::uint32_t(*id) & 0xFFFFFF;
    }
    return ids;
}

std::uint32_t lastAutoNumber(const std::vector<std::uint8_t> &file, std::uint32_t tdefPage)
{
    const std::uint64_t at = std::uint64_t(tdefPage) * 4096 + 0x14;
    if (at + 4 > file.size()) throw Error(ErrorCode::Corrupt, "table definition outside the file");
    return util::u32(file.data() + at);
}

// Opens the file for writing and takes the write and exclusive locks, on
// the file the name still names once they are taken.
std::unique_ptr<io::File> lockedForRebuild(const std::string &path)
{
    for (int round = 0; round < 5; ++round) {
        auto f = io::openPosixFile(path, true);  // ReadOnly for a file we may not write, as for any write
        journal::lockForWrite(*f, journal::kDefaultLockWaitMs);
        if (f->sameFileAs(path)) return f;
        journal::unlockAll(*f);  // replaced meanwhile: take the new one
    }
    throw Error(ErrorCode::Busy, "the database kept being replaced: " + path);
}

} // namespace

namespace create {

namespace {
TableDef definitionOf(const TableInfo &t)
{
    TableDef def;
    def.name = t.name;
    for (const Column &c : t.columns) {
        if (!creatableType(c.type)) unsupported("table \"" + t.name + "\": column \"" + c.name + "\" has a type this engine does not create");
        ColumnDef d;
        d.name = c.name;
        d.type = c.type;
        if (c.type == ColumnType::Text) d.maxChars = c.maxChars();
        d.required = (c.flags & 0x02) == 0;
        d.autoNumber = c.autoNumber && c.type == ColumnType::Long;
        def.columns.push_back(d);
    }
    for (const Index &x : t.indexes) {
        if (x.foreignKey) unsupported("table \"" + t.name + "\": relationships are not re-created");
        IndexDef d;
        d.name = x.name;
        d.primaryKey = x.primaryKey;
        d.unique = x.unique;
        for (const IndexColumn &c : x.columns) {
            if (!c.ascending) unsupported("index \"" + x.name + "\": descending columns are not re-created");
            d.columns.push_back(c.name);
        }
        def.indexes.push_back(d);
    }
    return def;
}

} // namespace

std::vector<TableDef> userTableDefinitions(Database &db)
{
    std::vector<TableDef> defs;
    for (const std::string &name : db.tableNames(false)) defs.push_back(definitionOf(db.table(name)));
    return defs;
}

void copyRows(Database &db, DatabaseBuilder &builder, const std::string &table)
{
    auto rs = db.openTable(table);
    for (bool more = !rs->empty(); more && !rs->eof(); rs->moveNext()) builder.addRow(table, rs->current());
}

} // namespace create

namespace {
void rebuild(const std::string &path, const std::vector<std::uint8_t> &bytes, const DdlStatement &statement);
} // namespace

void executeDdl(const std::string &path, const std::string &sql)
{
    const DdlStatement statement = parseDdl(sql);
    std::unique_ptr<io::File> file = lockedForRebuild(path);
    try {
        const std::string jpath = journal::journalPathFor(path);
        journal::recover(*file, jpath);  // a write cut short, or a journal of another file set aside
        journal::removeRebuildLeftovers(path);
        rebuild(path, io::readAll(*file), statement);
    } catch (...) {
        journal::unlockAll(*file);
        throw;
    }
    journal::unlockAll(*file);
}

namespace {

void rebuild(const std::string &path, const std::vector<std::uint8_t> &bytes, const DdlStatement &statement)
{
    // Read from a copy in memory: the file is ours until the rename.
    auto db = db::openDatabase(io::makeMemoryFile(bytes, false), std::string(), OpenMode::ReadOnly);
    if (db->format() != Format::Jet4) unsupported("tables can only be added to Jet 4 files");
    const auto ids = userTableIds(*db);

    std::vector<TableDef> defs = create::userTableDefinitions(*db);
    if (statement.kind == DdlStatement::Kind::CreateTable) {
        for (const auto &d : defs)
            if (sameName(d.name, statement.table.name))
                throw Error(ErrorCode::Syntax, "table \"" + statement.table.name + "\" already exists");
        defs.push_back(statement.table);
    } else {
        auto it = std::find_if(defs.begin(), defs.end(),
                               [&](const TableDef &d) { return sameName(d.name, statement.indexTable); });
        if (it == defs.end()) throw Error(ErrorCode::NoSuchTable, "no table \"" + statement.indexTable + "\"");
        it->indexes.push_back(statement.index);
    }

    DatabaseBuilder builder;
    for (const TableDef &d : defs) builder.addTable(d);
    for (const TableDef &d : defs) {
        if (statement.kind == DdlStatement::Kind::CreateTable && &d == &defs.back()) break;
        auto id = ids.find(d.name);
        if (id != ids.end()) builder.keepAutoNumber(d.name, lastAutoNumber(bytes, id->second));
        create::copyRows(*db, builder, d.name);
    }
    db.reset();
    // Readers that wait for the lock see a new count, and then a new file.
    journal::bumpStamp(journal::counterPathFor(path), path);
    // The journal beside the old file (rolled back, or cleared) is not the new file's.
    journal::posixJournalFiles().remove(journal::journalPathFor(path));
    builder.write(path, true);
}

} // namespace

} // namespace jet
