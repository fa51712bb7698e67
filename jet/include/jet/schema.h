#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

// Column type codes as stored in the table definition.
enum class ColumnType : std::uint8_t {
    Boolean = 1, Byte = 2, Int = 3, Long = 4, Money = 5, Float = 6, Double = 7,
    DateTime = 8, Binary = 9, Text = 10, Ole = 11, Memo = 12, Guid = 15, Numeric = 16,
    Complex = 18, BigInt = 19, ExtDateTime = 20,
};

// Name used by the canonical dump: "BOOLEAN", "LONG", "TEXT", ...
const char *columnTypeName(ColumnType t);

struct Column {
    std::string name;
    ColumnType type = ColumnType::Text;
    int number = 0;               // col_num in the table definition
    std::uint16_t length = 0;     // as stored (bytes; TEXT(50) is 100 in Jet 4)
    std::uint8_t flags = 0;       // raw column flags
    bool autoNumber = false;
    bool fixedLength = false;
    bool nullable = true;         // false when the column is required
    bool allowZeroLength = true;
    std::uint8_t precision = 0, scale = 0;  // NUMERIC only
    std::uint8_t charBytes = 2;   // bytes per stored character: 1 Jet 3, 2 Jet 4
    int maxChars() const;         // TEXT: characters it holds; 0 otherwise
};

struct IndexColumn {
    std::string name;
    bool ascending = true;
};

struct Index {
    std::string name;
    std::vector<IndexColumn> columns;
    bool primaryKey = false;
    bool unique = false;
    bool foreignKey = false;
    bool ignoreNulls = false;
    bool required = false;
};

struct TableInfo {
    std::string name;
    bool system = false;
    std::vector<Column> columns;   // ascending column number
    std::vector<Index> indexes;    // sorted by name (UTF-8 bytes)
    std::uint32_t rowCount = 0;    // as recorded in the table definition
    int columnIndex(const std::string &name) const;  // case-insensitive; -1 if absent
};

enum class Format { Jet3, Jet4 };

} // namespace jet
