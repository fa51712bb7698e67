#pragma once

// Creation of the two database files of Orvane PRO.
//
// The tables and fields come from the application's own schema
// (data/schema.h), laid out as Access would have made them: an autonumber
// primary key `id` first (index "PrimaryKey"), then every field in the
// sheet's order; the multi-line fields as MEMO, the author field as
// TEXT(50), every other field as TEXT(255); a non-unique index, named after
// its field, on the serial-number field and on the client field when that
// is not a MEMO.

#include <QString>

#include "data/schema.h"
#include "jet/create.h"

namespace orvane::mkdb {

// The definition of one table of the application.
jet::TableDef tableDefinition(const TableInfo &table);

// The serial-number field of a table ("numserieretour", "snvente", ...).
QString serialField(const TableInfo &table);

struct Options {
    bool demo = false;       // a few dozen realistic records per table
    int rows = 0;            // > 0: that many generated records per table
    bool overwrite = false;  // replace an existing file
};

// Writes the file of `database` at `path`. Throws jet::Error (Io when the
// file exists and overwriting was not asked for).
void createDatabase(DatabaseId database, const QString &path, const Options &options);

} // namespace orvane::mkdb
