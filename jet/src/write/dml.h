// The data-changing statements the engine runs:
//   INSERT INTO t (c1, c2, ...) VALUES (v1, v2, ...)
//   UPDATE t SET c1 = v1 [, c2 = v2 ...] [WHERE ...]
//   DELETE FROM t [WHERE ...]
// Values are SQL strings ('it''s'), numbers, NULL, TRUE or FALSE; strings
// are converted to the column's type like typed text. The WHERE forms are
// those of SELECT. Names may be [bracketed]; keywords ignore case.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace jet::write {

struct DmlValue {
    enum class Kind { Null, Text, Number, Boolean } kind = Kind::Null;
    std::string text;   // Text: the string; Number: as written; Boolean: "true"/"false"
};

struct Dml {
    enum class Kind { Insert, Update, Delete } kind = Kind::Insert;
    std::string table;
    std::vector<std::pair<std::string, DmlValue>> values;  // INSERT columns / UPDATE SET
    std::string where;  // the WHERE clause text after the keyword, "" when none
};

// True when the statement starts with INSERT, UPDATE or DELETE.
bool isDml(const std::string &statement);

// Throws Error(Syntax).
Dml parseDml(const std::string &statement);

} // namespace jet::write
