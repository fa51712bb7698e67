// What the write side needs from the catalog: where a table's definition
// lives, whether it is a system table, and the column properties Jet
// enforces (default value, required, zero-length text), plus a row scan.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "write/row_codec.h"
#include "write/table_def.h"

namespace jet::write {

struct ColumnProps {
    std::optional<std::string> defaultValue;  // the expression text, e.g. "0" or "\"abc\""
    std::optional<bool> required;
    std::optional<bool> allowZeroLength;
};

struct CatalogEntry {
    std::string name;
    std::uint32_t tdefPage = 0;
    bool system = false;
    std::map<std::string, ColumnProps> props;  // by column name, case folded
};

// Local tables (catalog type 1). Throws Corrupt.
std::vector<CatalogEntry> listTables(Transaction &tx);
// A table by name, without regard to case. Throws NoSuchTable.
CatalogEntry findTable(Transaction &tx, const std::string &name);

// Column properties from a property blob.
std::map<std::string, ColumnProps> parseColumnProps(const Layout &l, const value::CodePage &cp, const Raw &blob);

// Visits the live rows of a table in scan order: header row id (what index
// entries and bookmarks name) and the row's bytes (redirects followed).
// The visitor returns false to stop.
void scanRows(Transaction &tx, const TableDef &t,
              const std::function<bool(RowId header, RowId body, const Raw &bytes)> &visit);

// Follows a header slot to the row's body. Returns false when the slot is
// deleted, empty or not a row of this table.
bool locateRow(Transaction &tx, const TableDef &t, RowId header, RowId &body);

std::string lowerAscii(std::string s);

} // namespace jet::write
