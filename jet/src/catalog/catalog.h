// The system catalog (MSysObjects, whose definition is always on page 2).
//
// The catalog is read once when the database opens. Table definitions are
// parsed on first use and kept. Names match without regard to case.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalog/tdef.h"
#include "page/pager.h"
#include "value/text.h"

namespace jet::catalog {

struct CatalogEntry {
    std::string name;
    std::int32_t id = 0;
    std::int32_t parentId = 0;
    std::int16_t type = 0;
    std::uint32_t flags = 0;

    bool isLocalTable() const { return type == 1; }
    bool isSystem() const { return (flags & 0x80000002u) != 0; }
    std::uint32_t tdefPage() const { return static_cast<std::uint32_t>(id) & 0x00FFFFFF; }
};

class Catalog {
public:
    constexpr static std::uint32_t kCatalogPage = 2;

    // Reads every live MSysObjects row. Throws Corrupt when the catalog
    // cannot be read.
    Catalog(page::Pager &pager, const value::CodePage &codePage);

    const std::vector<CatalogEntry> &entries() const { return entries_; }
    // Local tables in catalog order.
    std::vector<const CatalogEntry *> tables(bool includeSystem) const;
    // The local table of that name (any case), or nullptr.
    const CatalogEntry *findTable(const std::string &name) const;
    // Parsed definition of a table (cached; stays valid for holders after
    // forgetDefinitions).
    std::shared_ptr<const TableDef> definition(const CatalogEntry &table);
    // Drops cached definitions (after the writer changed a TDEF).
    void forgetDefinitions() { defs_.clear(); }
    const TableDef &catalogDefinition() const { return catalogDef_; }

private:
    page::Pager &pager_;
    const value::CodePage &codePage_;
    TableDef catalogDef_;
    std::vector<CatalogEntry> entries_;
    std::map<std::uint32_t, std::shared_ptr<const TableDef>> defs_;
};

} // namespace jet::catalog
