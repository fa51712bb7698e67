/*
 * Binds parsed WHERE conditions to column positions and converts each Equals literal once, so type
 * errors surface before any row is read. matches() splits the row with parseRow, decodes only the
 * columns that terms name, and stops at the first term that fails, so all terms must hold.
 */
#include "sql/filter.h"

#include <cstdlib>

#include "jet/error.h"
#include "row/row_layout.h"

namespace jet::sql {

namespace {

// Boolean counts as numeric, so the TRUE and FALSE literals (-1 and 0) compare against asNumber's
// -1 or 0.
bool isNumericType(ColumnType t)
{
    switch (t) {
    case ColumnType::Byte: case ColumnType::Int: case ColumnType::Long: case ColumnType::Money:
    case ColumnType::Float: case ColumnType::Double: case ColumnType::Numeric:
    case ColumnType::BigInt: case ColumnType::Boolean:
        return true;
    default:
        return false;
    }
}

// Accepts a comma as the decimal point and blanks on either side, but strtod must consume all of
// the rest. For example, " 3,5 " gives 3.5, while "3,5x" fails.
bool parseNumber(const std::string &s, double &out)
{
    std::string t = s;
    for (char &c : t)
        if (c == ',')
            c = '.';
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    std::size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos)
        return false;
    t = t.substr(a);
    char *end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return end && *end == '\0';
}

double asNumber(const Value &v)
{
    if (auto b = std::get_if<bool>(&v))
        return *b ? -1 : 0;
    if (auto i = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&v))
        return *d;
    if (auto c = std::get_if<Currency>(&v))
        return static_cast<double>(c->tenThousandths) / 10000.0;
    // A Decimal is compared through its text form; any other alternative counts as 0.
    if (auto n = std::get_if<Decimal>(&v))
        return std::strtod(n->text.c_str(), nullptr);
    return 0;
}

} // namespace

Filter::Filter(const Select &select, const catalog::TableDef &def)
{
    for (const Condition &c : select.where) {
        Term t;
        t.kind = c.kind;
        std::string want = value::foldCase(c.column);
        t.column = -1;
        // The loop does not stop at a match, so when two columns fold to the same name the later
        // one is used.
        for (std::size_t i = 0; i < def.columns.size(); ++i)
            if (value::foldCase(def.columns[i].column.name) == want)
                t.column = static_cast<int>(i);
        if (t.column < 0)
            throw Error(ErrorCode::NoSuchColumn, "no such field: " + c.column);
        ColumnType type = def.columns[t.column].column.type;
        // IS NULL and IS NOT NULL terms carry no literal and need no type check.
        if (c.kind == Condition::Kind::Equals) {
            t.text = c.literal;
            // literalIsText is not consulted here, so a quoted '12' against a number column is
            // still parsed as a number.
            if (isNumericType(type)) {
                t.textCompare = false;
                if (!parseNumber(c.literal, t.number))
                    throw Error(ErrorCode::Conversion,
                                "data type mismatch: field " + c.column + " is a number");
            } else if (type == ColumnType::Text || type == ColumnType::Memo) {
                t.textCompare = true;
                t.folded = value::foldCase(c.literal);
            } else {
                throw Error(ErrorCode::Conversion,
                            "data type mismatch: field " + c.column + " cannot be compared with a literal");
            }
        }
        terms_.push_back(std::move(t));
    }
}

bool Filter::matches(util::ByteView row, const catalog::TableDef &def, Format f,
                     const value::CodePage &cp, page::Pager &pager) const
{
    if (terms_.empty())
        return true;
    auto fields = row::parseRow(row, def, f);
    for (const Term &t : terms_) {
        Value v = row::decodeField(def.columns[t.column], fields[t.column], f, cp, pager);
        bool ok;
        switch (t.kind) {
        case Condition::Kind::IsNull: ok = isNull(v); break;
        case Condition::Kind::IsNotNull: ok = !isNull(v); break;
        default:
            // A null never equals any literal.
            if (isNull(v))
                ok = false;
            else if (t.textCompare) {
                // A text column whose decoded value is not a string fails the term.
                auto s = std::get_if<std::string>(&v);
                ok = s && value::foldCase(*s) == t.folded;
            } else {
                // Exact double equality. For example, a Money value of 125000 ten-thousandths
                // becomes 12.5 and equals the literal "12,5".
                ok = asNumber(v) == t.number;
            }
        }
        if (!ok)
            return false;
    }
    return true;
}

} // namespace jet::sql
