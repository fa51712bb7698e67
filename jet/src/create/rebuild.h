#pragma once

// Reading a whole database back into a DatabaseBuilder: what a rebuild of a
// file (to add a table or an index) is made of.

#include <vector>

#include "jet/create.h"
#include "jet/database.h"

namespace jet::create {

// The user tables of `db` (catalog order) as DatabaseBuilder takes them.
// Throws Unsupported for column types, foreign keys or descending index
// columns this engine does not create.
std::vector<TableDef> userTableDefinitions(Database &db);

// Adds every row of table `table` of `db` to the builder, in table order.
void copyRows(Database &db, DatabaseBuilder &builder, const std::string &table);

} // namespace jet::create
