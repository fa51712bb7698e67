#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace jet {

// A date/time as Jet stores it: days since 1899-12-30 (fraction = time of day).
struct DateTime {
    double days = 0;
    bool operator==(const DateTime &) const = default;
};

// Currency: a 64-bit integer of ten-thousandths.
struct Currency {
    std::int64_t tenThousandths = 0;
    bool operator==(const Currency &) const = default;
};

// NUMERIC (decimal): an exact decimal text such as "-12.340" (scale digits kept).
struct Decimal {
    std::string text;
    bool operator==(const Decimal &) const = default;
};

// GUID in the usual text form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (upper case).
struct Guid {
    std::string text;
    bool operator==(const Guid &) const = default;
};

using Bytes = std::vector<std::uint8_t>;

// One column value of one row. Null is std::monostate.
//   bool          BOOLEAN
//   int64_t       BYTE, INT, LONG (autonumber included), BIG_INT
//   double        FLOAT (single), DOUBLE
//   Currency      MONEY
//   DateTime      SHORT_DATE_TIME
//   std::string   TEXT, MEMO (UTF-8)
//   Bytes         BINARY, OLE
//   Guid          GUID
//   Decimal       NUMERIC
using Value = std::variant<std::monostate, bool, std::int64_t, double, Currency, DateTime,
                           std::string, Bytes, Guid, Decimal>;

inline bool isNull(const Value &v) { return std::holds_alternative<std::monostate>(v); }

// Text form of a value as the (French) user sees it in a text box:
//   integers in plain decimal; FLOAT/DOUBLE/MONEY/NUMERIC with "," as the
//   decimal separator and no thousands separator (MONEY keeps 2 to 4
//   decimals: "12,50"; a single shows its own shortest digits, a double
//   at most 15 significant digits); dates "dd/mm/yyyy", with " hh:mm:ss" when there is
//   a time of day; booleans "Vrai"/"Faux"; TEXT/MEMO as stored; BINARY/OLE
//   as lower-case hex; GUID in braces. NULL gives std::nullopt.
std::optional<std::string> displayText(const Value &v);

// A row: one value per column, in column order.
using Row = std::vector<Value>;

} // namespace jet
