/*
 * Renders a database as indented JSON: the file name, the engine name, then each non-system table
 * in name order with its columns, indexes, row count and rows. jsonString escapes text, copying
 * valid non-ASCII sequences and handling surrogates and invalid bytes by code point. jsonValue
 * mirrors the CSV visitor but quotes dates, hex bytes and non-finite doubles. Output goes straight
 * to the stream in one pass, with one record set opened per table.
 */
#include "dump/json_dump.h"

#include <algorithm>
#include <cstdio>

#include "value/format.h"
#include "value/text.h"

namespace jet::dump {

// Maps the engine byte to a name; any value above 6 gives UNKNOWN.
const char *engineName(std::uint8_t v)
{
    switch (v) {
    case 0: return "JET3";
    case 1: return "JET4";
    case 2: return "ACE12";
    case 3: return "ACE14";
    case 4: return "ACE15";
    case 5: return "ACE16";
    case 6: return "ACE17";
    }
    return "UNKNOWN";
}

std::string jsonString(const std::string &s)
{
    std::string out = "\"";
    out.reserve(s.size() + 2);
    char buf[8];
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::size_t start = i;
            // nextCodePoint advances i past the whole sequence, so start..i covers its bytes.
            std::uint32_t cp = value::nextCodePoint(s, i);
            if (cp >= 0xD800 && cp < 0xE000) {
                std::snprintf(buf, sizeof buf, "\\u%04x", cp);
                out += buf;
            } else if (cp == 0xFFFD && !(i - start == 3 && s.compare(start, 3, "\xEF\xBF\xBD") == 0)) {
                out += "\xEF\xBF\xBD";  // invalid input byte
            } else {
                out.append(s, start, i - start);
            }
            continue;
        }
        ++i;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

std::string jsonValue(const Value &v, ColumnType type)
{
    struct Visitor {
        ColumnType type;
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const
        {
            std::string s = type == ColumnType::Float ? value::formatFloat(static_cast<float>(d))
                                                      : value::formatDouble(d);
            // JSON has no NaN or Infinity literals, so these are written as strings.
            if (s == "NaN" || s == "Infinity" || s == "-Infinity")
                return "\"" + s + "\"";
            return s;
        }
        std::string operator()(const Currency &c) const { return value::formatMoney(c.tenThousandths); }
        std::string operator()(const DateTime &d) const { return "\"" + value::formatIsoDate(d.days) + "\""; }
        std::string operator()(const std::string &s) const { return jsonString(s); }
        std::string operator()(const Bytes &b) const { return "\"" + value::toHex(b.data(), b.size()) + "\""; }
        std::string operator()(const Guid &g) const { return jsonString(g.text); }
        std::string operator()(const Decimal &d) const { return value::trimFraction(d.text); }
    };
    return std::visit(Visitor{type}, v);
}

namespace {

std::string boolText(bool b) { return b ? "true" : "false"; }

} // namespace

void writeJson(Database &db, const std::string &fileName, std::ostream &out)
{
    // System tables are left out, and sorting keeps the output order independent of catalog order.
    std::vector<std::string> names = db.tableNames(false);
    std::sort(names.begin(), names.end());
    out << "{\n  \"file\": " << jsonString(fileName) << ",\n  \"engine\": \""
        << engineName(db.engineByte()) << "\",\n  \"tables\": ";
    if (names.empty()) {
        out << "[]\n}\n";
        return;
    }
    out << "[\n";
    for (std::size_t t = 0; t < names.size(); ++t) {
        const TableInfo &info = db.table(names[t]);
        out << "    {\n      \"name\": " << jsonString(info.name) << ",\n      \"columns\": ";
        if (info.columns.empty()) {
            out << "[]";
        } else {
            out << "[\n";
            for (std::size_t i = 0; i < info.columns.size(); ++i) {
                const Column &c = info.columns[i];
                out << "        {\"name\": " << jsonString(c.name) << ", \"type\": \""
                    << columnTypeName(c.type) << "\", \"typeCode\": " << static_cast<int>(c.type)
                    << ", \"length\": " << c.length << ", \"autoNumber\": " << boolText(c.autoNumber);
                // Precision and scale are written only for Numeric columns.
                if (c.type == ColumnType::Numeric)
                    out << ", \"precision\": " << static_cast<int>(c.precision)
                        << ", \"scale\": " << static_cast<int>(c.scale);
                out << "}" << (i + 1 < info.columns.size() ? ",\n" : "\n");
            }
            out << "      ]";
        }
        out << ",\n      \"indexes\": ";
        if (info.indexes.empty()) {
            out << "[]";
        } else {
            out << "[\n";
            for (std::size_t i = 0; i < info.indexes.size(); ++i) {
                const Index &ix = info.indexes[i];
                out << "        {\"name\": " << jsonString(ix.name) << ", \"columns\": [";
                for (std::size_t k = 0; k < ix.columns.size(); ++k)
                    out << (k ? ", " : "") << "{\"name\": " << jsonString(ix.columns[k].name)
                        << ", \"ascending\": " << boolText(ix.columns[k].ascending) << "}";
                out << "], \"primaryKey\": " << boolText(ix.primaryKey)
                    << ", \"unique\": " << boolText(ix.unique)
                    << ", \"foreignKey\": " << boolText(ix.foreignKey)
                    << ", \"ignoreNulls\": " << boolText(ix.ignoreNulls)
                    << ", \"required\": " << boolText(ix.required) << "}"
                    << (i + 1 < info.indexes.size() ? ",\n" : "\n");
            }
            out << "      ]";
        }
        // rowCount comes from the table info, while the rows come from a fresh record set; the two
        // are written independently.
        out << ",\n      \"rowCount\": " << info.rowCount << ",\n      \"rows\": ";
        auto rs = db.openTable(info.name);
        // first places the separator before every row but the first. empty() runs before
        // moveFirst, so an empty table prints [].
        if (rs->empty()) {
            out << "[]";
        } else {
            out << "[\n";
            bool first = true;
            for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
                const Row &row = rs->current();
                out << (first ? "" : ",\n") << "        [";
                first = false;
                for (std::size_t i = 0; i < row.size(); ++i)
                    out << (i ? ", " : "") << jsonValue(row[i], info.columns[i].type);
                out << "]";
            }
            out << "\n      ]";
        }
        out << "\n    }" << (t + 1 < names.size() ? ",\n" : "\n");
    }
    out << "  ]\n}\n";
}

} // namespace jet::dump
