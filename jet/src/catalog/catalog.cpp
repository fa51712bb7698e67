/*
 * Reads every row of the catalog table once, at construction, into a list of entries, using the
 * definition on page 2 to find its columns by case-folded name. Table listing and name lookup then
 * scan that list. Table definitions are parsed on first request, keyed by the entry's tdef page,
 * and cached as shared pointers, so callers keep theirs after the cache is cleared.
 */
#include "catalog/catalog.h"

#include "row/row_layout.h"
#include "row/table_scan.h"

namespace jet::catalog {

Catalog::Catalog(page::Pager &pager, const value::CodePage &codePage)
    : pager_(pager), codePage_(codePage)
{
    catalogDef_ = readTableDef(pager, kCatalogPage, codePage);
    // Columns are found by folded name, not by position; a missing one is reported as corrupt.
    auto find = [&](const char *name) {
        std::string want = value::foldCase(name);
        for (std::size_t i = 0; i < catalogDef_.columns.size(); ++i)
            if (value::foldCase(catalogDef_.columns[i].column.name) == want)
                return static_cast<int>(i);
        util::corrupt(std::string("catalog has no column ") + name);
    };
    const int cId = find("Id"), cParent = find("ParentId"), cName = find("Name"),
              cType = find("Type"), cFlags = find("Flags");
    const Format f = pager.format();
    // A value that did not decode as int64, null included, counts as 0.
    auto asInt = [](const Value &v) -> std::int64_t {
        if (auto p = std::get_if<std::int64_t>(&v))
            return *p;
        return 0;
    };
    row::TableScan scan(pager, catalogDef_);
    while (scan.next()) {
        auto fields = row::parseRow(scan.row(), catalogDef_, f);
        CatalogEntry e;
        auto get = [&](int col) {
            return row::decodeField(catalogDef_.columns[col], fields[col], f, codePage, pager);
        };
        Value name = get(cName);
        if (auto s = std::get_if<std::string>(&name))
            e.name = *s;
        e.id = static_cast<std::int32_t>(asInt(get(cId)));
        e.parentId = static_cast<std::int32_t>(asInt(get(cParent)));
        e.type = static_cast<std::int16_t>(asInt(get(cType)));
        e.flags = static_cast<std::uint32_t>(asInt(get(cFlags)));
        entries_.push_back(std::move(e));
        // Caps the list at one million entries so a damaged catalog stops with an error instead of
        // growing without bound.
        if (entries_.size() > 1000000)
            util::corrupt("catalog too large");
    }
}

std::vector<const CatalogEntry *> Catalog::tables(bool includeSystem) const
{
    std::vector<const CatalogEntry *> out;
    for (const auto &e : entries_)
        if (e.isLocalTable() && (includeSystem || !e.isSystem()))
            out.push_back(&e);
    return out;
}

// An exact-case match wins at once; otherwise the first folded match in catalog order is kept. For
// example, with "CLIENT" listed before "client", a lookup of "client" returns "client".
const CatalogEntry *Catalog::findTable(const std::string &name) const
{
    std::string want = value::foldCase(name);
    const CatalogEntry *found = nullptr;
    for (const auto &e : entries_) {
        if (!e.isLocalTable() || value::foldCase(e.name) != want)
            continue;
        if (e.name == name)
            return &e;
        if (!found)
            found = &e;
    }
    return found;
}

// Entries whose ids share the same low 24 bits get the same cached definition.
std::shared_ptr<const TableDef> Catalog::definition(const CatalogEntry &table)
{
    std::uint32_t page = table.tdefPage();
    auto it = defs_.find(page);
    if (it != defs_.end())
        return it->second;
    auto def = std::make_shared<const TableDef>(readTableDef(pager_, page, codePage_));
    defs_.emplace(page, def);
    return def;
}

} // namespace jet::catalog
