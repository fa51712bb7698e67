// The statements the engine reads: a table name alone, or
//   SELECT * FROM t [WHERE cond [AND cond]...] [;]
// where cond is   f = 'text'  (doubled '' for a quote)
//                 f = number | f = TRUE | f = FALSE
//                 f IS NULL | f IS NOT NULL
// Names may be written [in brackets]; keywords and names ignore case;
// blanks (including trailing ones) are free. Anything else is a Syntax error.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace jet::sql {

struct Condition {
    enum class Kind { Equals, IsNull, IsNotNull };
    std::string column;
    Kind kind = Kind::Equals;
    // Equals only: text literal, or a number written as in SQL.
    bool literalIsText = true;
    std::string literal;
};

struct Select {
    std::string table;
    std::vector<Condition> where;   // all must hold
};

// Throws Error(Syntax) with a description of what was expected.
Select parseSelect(const std::string &statement);

} // namespace jet::sql
