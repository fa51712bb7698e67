/*
 * Writes a record set as CSV: a header of column names, then one CRLF-ended line per row. A field
 * is quoted only when it holds a comma, quote, CR or LF. Non-text values are formatted by type
 * through a variant visitor, and NULL leaves the field empty.
 */
#include "dump/csv.h"

#include "value/format.h"

namespace jet::dump {

namespace {

bool needsQuotes(const std::string &s)
{
    for (char c : s)
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    return false;
}

void appendField(std::string &line, const std::string &s)
{
    if (!needsQuotes(s)) {
        line += s;
        return;
    }
    // Example: a"b,c is written as "a""b,c", with each inner quote doubled.
    line += '"';
    for (char c : s) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

} // namespace

std::string csvField(const std::string &s)
{
    std::string out;
    appendField(out, s);
    return out;
}

namespace {

std::string csvValue(const Value &v, ColumnType type)
{
    struct Visitor {
        ColumnType type;
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const
        {
            // A Float column's value is narrowed back to float before formatting; other doubles
            // use the double formatter.
            return type == ColumnType::Float ? value::formatFloat(static_cast<float>(d))
                                             : value::formatDouble(d);
        }
        std::string operator()(const Currency &c) const { return value::formatMoney(c.tenThousandths); }
        std::string operator()(const DateTime &d) const { return value::formatIsoDate(d.days); }
        std::string operator()(const std::string &s) const { return csvField(s); }
        std::string operator()(const Bytes &b) const { return value::toHex(b.data(), b.size()); }
        std::string operator()(const Guid &g) const { return g.text; }
        std::string operator()(const Decimal &d) const { return value::trimFraction(d.text); }
    };
    return std::visit(Visitor{type}, v);
}

} // namespace

void writeCsv(RecordSet &rows, std::ostream &out)
{
    const auto &cols = rows.columns();
    std::string line;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (i)
            line += ',';
        line += csvField(cols[i].name);
    }
    line += "\r\n";
    out << line;
    // The header line is written even when the set has no rows. empty() is checked before
    // moveFirst.
    if (rows.empty())
        return;
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
        const Row &row = rows.current();
        line.clear();
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i)
                line += ',';
            // Text goes straight through appendField. A NULL adds nothing, so the field stays
            // empty between its commas.
            if (auto text = std::get_if<std::string>(&row[i]))
                appendField(line, *text);
            else if (!isNull(row[i]))
                line += csvValue(row[i], cols[i].type);
        }
        line += "\r\n";
        out << line;
    }
}

} // namespace jet::dump
