// Memo and OLE values: inline in the row, one long-value row, or a chain
// of long-value rows on LVAL pages registered in the column's page maps.
#pragma once

#include "write/row_codec.h"
#include "write/table_def.h"

namespace jet::write {

// Stores `data` and returns the row field: the 12-byte header, followed by
// the data when `inlineOk` and the data are short.
Raw storeLongValue(Transaction &tx, const ColumnDef &c, const Raw &data, bool inlineOk);

// Frees the long-value pages a field owns alone (see the .cpp for why rows
// on shared pages stay). Inline values own nothing.
void freeLongValue(Transaction &tx, const ColumnDef &c, const Raw &field);

// The long-value rows a field owns (for integrity checks).
std::vector<RowId> longValueRows(Transaction &tx, const Raw &field);

} // namespace jet::write
