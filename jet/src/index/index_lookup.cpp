#include "index/index_lookup.h"

namespace jet::index {

std::optional<std::vector<Bookmark>> candidatesFor(page::Pager &, const catalog::TableDef &,
                                                   const sql::Filter &, const value::CodePage &)
{
    return std::nullopt;
}

} // namespace jet::index
