// The canonical JSON dump of a database: every user table sorted by name
// (UTF-8 bytes), its columns, indexes, stored row count and every row in
// table order, in a layout fixed byte for byte (two-space indent, one
// column / index / row per line).
#pragma once

#include <ostream>
#include <string>

#include "jet/database.h"

namespace jet::dump {

// Writes the dump of `db`; `fileName` is the "file" member (a base name).
void writeJson(Database &db, const std::string &fileName, std::ostream &out);

// JSON string literal of UTF-8 text (generalized UTF-8 surrogates become
// \udxxx escapes).
std::string jsonString(const std::string &utf8);

// Canonical JSON token of a value of a column type.
std::string jsonValue(const Value &v, ColumnType type);

// The engine name of the header version byte: JET3, JET4, ACE12, ...
const char *engineName(std::uint8_t versionByte);

} // namespace jet::dump
