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

std::unique_ptr<Database> Database::open(const std::string &path, OpenMode mode)
{
    // A journal left by an interrupted write is rolled back before anything is read.
    auto file = journal::openDatabaseFile(path, mode == OpenMode::ReadWrite);
    return db::openDatabase(std::move(file), path, mode);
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
      codePage_(pager_->format() == Format::Jet3 ? pager_->header().codePage : 1252)
{
    catalog_ = std::make_unique<catalog::Catalog>(*pager_, codePage_);
}

DatabaseImpl::~DatabaseImpl() = default;  // (writer_ needs the complete type)

void DatabaseImpl::refresh()
{
    pager_->refreshSize();
    pager_->invalidateAll();
    catalog_ = std::make_unique<catalog::Catalog>(*pager_, codePage_);
    infos_.clear();
}

std::vector<std::string> DatabaseImpl::tableNames(bool includeSystem) const
{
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
    const catalog::CatalogEntry &e = entry(name);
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
    const catalog::CatalogEntry &e = entry(sel.table);
    auto def = definition(e);
    sql::Filter filter(sel, *def);
    std::optional<std::vector<Bookmark>> candidates =
        index::candidatesFor(*pager_, *def, filter, codePage_);
    return std::make_unique<TableRecordSet>(*this, e.name, def, std::move(filter),
                                            std::move(candidates));
}

std::optional<Row> DatabaseImpl::readRow(const catalog::TableDef &def, Bookmark b)
{
    page::PageRef keep;
    auto bytes = row::rowAtBookmark(*pager_, def, b, keep);
    if (!bytes)
        return std::nullopt;
    return row::decodeRow(*bytes, def, pager_->format(), codePage_, *pager_);
}

Row DatabaseImpl::read(const std::string &table, Bookmark b)
{
    auto def = definition(entry(table));
    auto row = readRow(*def, b);
    if (!row)
        throw Error(ErrorCode::NoCurrentRow, "the row no longer exists");
    return std::move(*row);
}

} // namespace db
} // namespace jet
