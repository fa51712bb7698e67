/*
 * Small schema helpers: a printable name for each column type, a Text column's capacity in
 * characters, and lookup of a column by name without regard to case.
 */
#include "jet/schema.h"

#include "value/text.h"

namespace jet {

const char *columnTypeName(ColumnType t)
{
    switch (t) {
    case ColumnType::Boolean: return "BOOLEAN";
    case ColumnType::Byte: return "BYTE";
    case ColumnType::Int: return "INT";
    case ColumnType::Long: return "LONG";
    case ColumnType::Money: return "MONEY";
    case ColumnType::Float: return "FLOAT";
    case ColumnType::Double: return "DOUBLE";
    case ColumnType::DateTime: return "SHORT_DATE_TIME";
    case ColumnType::Binary: return "BINARY";
    case ColumnType::Text: return "TEXT";
    case ColumnType::Ole: return "OLE";
    case ColumnType::Memo: return "MEMO";
    case ColumnType::Guid: return "GUID";
    case ColumnType::Numeric: return "NUMERIC";
    case ColumnType::Complex: return "COMPLEX_TYPE";
    case ColumnType::BigInt: return "BIG_INT";
    case ColumnType::ExtDateTime: return "EXT_DATE_TIME";
    }
    return "UNKNOWN";
}

int Column::maxChars() const
{
    // Non-text columns report 0. For Text, the byte length is divided by the bytes per character,
    // so length 100 with charBytes 2 gives 50.
    if (type != ColumnType::Text)
        return 0;
    return length / charBytes;
}

int TableInfo::columnIndex(const std::string &name) const
{
    // Both sides are folded. The first matching column is returned, and -1 means none matched.
    std::string want = value::foldCase(name);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (value::foldCase(columns[i].name) == want)
            return static_cast<int>(i);
    return -1;
}

} // namespace jet
