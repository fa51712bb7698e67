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

// When the filter's first condition compares a column that an index leads
// with, and that comparison can be done with index keys, returns every row
// the index holds for that key, in table order (the filter must still be
// applied to each). Otherwise nullopt: scan the table.
std::optional<std::vector<Bookmark>> candidatesFor(page::Pager &pager,
                                                   const catalog::TableDef &def,
                                                   const sql::Filter &filter,
                                                   const value::CodePage &codePage);

} // namespace jet::index
