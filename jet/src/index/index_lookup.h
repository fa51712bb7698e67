// Finding rows through an index instead of a table scan.
#pragma once

#include <optional>
#include <vector>

#include "catalog/tdef.h"
#include "jet/recordset.h"
#include "page/pager.h"
#include "sql/filter.h"
#include "value/text.h"

namespace jet::index {

// Rows whose `column` (position in def.columns) equals `text` by index key
// (case folded the way the sort order folds it), in table order; nullopt
// when no usable index leads with that column. The caller still compares
// each row, since the key ignores trailing blanks and text past 255 units.
std::optional<std::vector<Bookmark>> lookupText(page::Pager &pager, const catalog::TableDef &def,
                                                int column, const std::string &text);

// When one of the filter's text equalities compares a column that an index
// leads with, and that comparison can be done with index keys, returns every row
// the index holds for that key, in table order (the filter must still be
// applied to each). Otherwise nullopt: scan the table.
std::optional<std::vector<Bookmark>> candidatesFor(page::Pager &pager,
                                                   const catalog::TableDef &def,
                                                   const sql::Filter &filter,
                                                   const value::CodePage &codePage);

} // namespace jet::index
