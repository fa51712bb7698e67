/*
 * Exercises convert::textToValue, which turns user text into a typed Value for a given column and
 * file format, or throws an Error with a code. Accepted forms include comma decimals, spaces
 * between thousands, a trailing euro sign, and day-first or ISO dates. French yes/no words and -1
 * are accepted for booleans. Overflows, extra characters, impossible dates, and too much precision
 * raise Conversion. Input longer than the column allows raises TooLong.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "convert/text_to_value.h"
#include "jet/error.h"

using namespace jet;

namespace {

// The length field bounds Text and Binary columns; precision and scale matter only for Numeric.
Column col(ColumnType t, std::uint16_t length = 0, std::uint8_t precision = 0, std::uint8_t scale = 0)
{
    Column c;
    c.name = "c";
    c.type = t;
    c.length = length;
    c.precision = precision;
    c.scale = scale;
    return c;
}

struct Good {
    Column column;
    const char *text;
    Value expected;
    // Defaults to day-first reading. Only the 12/31/2001 row turns it off, which makes that string
    // month-first.
    bool dayFirst = true;
};

struct Bad {
    Column column;
    const char *text;
    ErrorCode code;
};

} // namespace

TEST(TextToValue, Converts)
{
    // Dates are day counts from 1899-12-30, with the fraction giving the time of day. "1/1/99"
    // gives 36161, which is 1095 days earlier, so a two-digit 99 is read as 1999. "12:00" alone
    // gives 0.5 on day zero.
    const double d2001_12_31 = 37256;
    // Money is held in units of 1/10000: "12,50" becomes 125000 and "1 000,5 €" becomes 10005000.
    // Half a unit rounds away from zero, so "0,00005" gives 1 while "-0,00001" gives 0. Numeric
    // with scale 2 rounds "-12,345" to -12.35. Int accepts "12,0" but Long refuses "1,5", so only
    // a zero fraction may be dropped.
    const Good cases[] = {
        {col(ColumnType::Long), "42", std::int64_t{42}},
        {col(ColumnType::Long), " -7 ", std::int64_t{-7}},
        {col(ColumnType::Long), "1 234 567", std::int64_t{1234567}},
        {col(ColumnType::Long), "2147483647", std::int64_t{2147483647}},
        {col(ColumnType::Long), "-2147483648", std::int64_t{-2147483648LL}},
        {col(ColumnType::Int), "12,0", std::int64_t{12}},
        {col(ColumnType::Byte), "255", std::int64_t{255}},
        {col(ColumnType::Double), "12,5", 12.5},
        {col(ColumnType::Double), "-0.25", -0.25},
        {col(ColumnType::Double), "1e3", 1000.0},
        {col(ColumnType::Float), "0,15", static_cast<double>(0.15f)},
        {col(ColumnType::Money), "12,50", Currency{125000}},
        {col(ColumnType::Money), "1 000,5 €", Currency{10005000}},
        {col(ColumnType::Money), "0,00005", Currency{1}},
        {col(ColumnType::Money), "-3", Currency{-30000}},
        {col(ColumnType::Money), "922337203685477,5807", Currency{INT64_MAX}},
        {col(ColumnType::Money), "-922337203685477,5808", Currency{INT64_MIN}},
        {col(ColumnType::Money), "-922337203685477,58075", Currency{INT64_MIN}},  // rounds away from zero
        {col(ColumnType::Money), "-0,00001", Currency{0}},
        {col(ColumnType::Numeric, 17, 10, 2), "-12,345", Decimal{"-12.35"}},
        {col(ColumnType::Numeric, 17, 18, 0), "7", Decimal{"7"}},
        {col(ColumnType::DateTime), "31/12/2001", DateTime{d2001_12_31}},
        {col(ColumnType::DateTime), "31.12.2001", DateTime{d2001_12_31}},
        {col(ColumnType::DateTime), "12/31/2001", DateTime{d2001_12_31}, false},
        {col(ColumnType::DateTime), "2001-12-31", DateTime{d2001_12_31}},
        {col(ColumnType::DateTime), "31/12/01", DateTime{d2001_12_31}},
        {col(ColumnType::DateTime), "1/1/99", DateTime{36161}},
        {col(ColumnType::DateTime), "2001-12-31T12:00", DateTime{d2001_12_31 + 0.5}},
        {col(ColumnType::DateTime), "31/12/2001 06:00:00", DateTime{d2001_12_31 + 0.25}},
        {col(ColumnType::DateTime), "12:00", DateTime{0.5}},
        {col(ColumnType::DateTime), "1899-12-29 06:00", DateTime{-1.25}},
        {col(ColumnType::DateTime), "29/02/2000", DateTime{36585}},
        {col(ColumnType::Boolean), "Vrai", true},
        {col(ColumnType::Boolean), "non", false},
        {col(ColumnType::Boolean), "-1", true},
        {col(ColumnType::Guid), "{00112233-4455-6677-8899-aabbccddeeff}", Guid{"{00112233-4455-6677-8899-AABBCCDDEEFF}"}},
        {col(ColumnType::Binary, 10), "00ff10", Bytes{0, 255, 16}},
        {col(ColumnType::Long), "   ", Value{}},
        {col(ColumnType::Text, 20), "  a b  ", std::string("  a b  ")},
        {col(ColumnType::Text, 10), "", std::string("")},
        {col(ColumnType::Text, 10), "Cœur", std::string("Cœur")},
    };
    // Options are rebuilt for each row so that only dayFirst varies between cases.
    for (const auto &c : cases) {
        TextConversion opts;
        opts.dayFirst = c.dayFirst;
        EXPECT_EQ(convert::textToValue(c.column, c.text, opts, Format::Jet4), c.expected) << c.text;
    }
}

TEST(TextToValue, RefusesWithAClearCode)
{
    // A Long ends at 2147483647, so one more overflows. Money refuses anything beyond the int64
    // range, even after rounding. Numeric with precision 4 rejects "123,45" because it needs 5
    // digits. Dates check days per month and leap years: 29/02/2000 passes while 29/02/2001 fails.
    // "\xff\xfe" is not valid UTF-8.
    const Bad cases[] = {
        {col(ColumnType::Long), "12a", ErrorCode::Conversion},
        {col(ColumnType::Long), "2147483648", ErrorCode::Conversion},
        {col(ColumnType::Int), "40000", ErrorCode::Conversion},
        {col(ColumnType::Byte), "-1", ErrorCode::Conversion},
        {col(ColumnType::Long), "1,5", ErrorCode::Conversion},
        {col(ColumnType::Double), "1,2,3", ErrorCode::Conversion},
        {col(ColumnType::Double), "abc", ErrorCode::Conversion},
        {col(ColumnType::Double), "1e999", ErrorCode::Conversion},
        {col(ColumnType::Float), "1e39", ErrorCode::Conversion},
        {col(ColumnType::Money), "12 €€", ErrorCode::Conversion},
        {col(ColumnType::Money), "922337203685477,5808", ErrorCode::Conversion},
        {col(ColumnType::Money), "-922337203685477,5809", ErrorCode::Conversion},
        {col(ColumnType::Money), "-922337203685477,58085", ErrorCode::Conversion},
        {col(ColumnType::Numeric, 17, 4, 2), "123,45", ErrorCode::Conversion},
        {col(ColumnType::DateTime), "31/04/2001", ErrorCode::Conversion},
        {col(ColumnType::DateTime), "29/02/2001", ErrorCode::Conversion},
        {col(ColumnType::DateTime), "en cours", ErrorCode::Conversion},
        {col(ColumnType::DateTime), "12/11/2001 25:00", ErrorCode::Conversion},
        {col(ColumnType::DateTime), "2001-13-01", ErrorCode::Conversion},
        {col(ColumnType::DateTime), "1/2/003", ErrorCode::Conversion},
        {col(ColumnType::Boolean), "peut-être", ErrorCode::Conversion},
        {col(ColumnType::Guid), "{0011}", ErrorCode::Conversion},
        {col(ColumnType::Binary, 2), "000102", ErrorCode::TooLong},
        {col(ColumnType::Text, 10), "123456", ErrorCode::TooLong},   // Jet 4: 5 characters
        {col(ColumnType::Text, 100), "\xff\xfe", ErrorCode::Conversion},
    };
    // A conversion that returns instead of throwing is a failure. Only Error is caught, so any
    // other exception type escapes and also fails the test.
    for (const auto &c : cases) {
        try {
            convert::textToValue(c.column, c.text, {}, Format::Jet4);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), c.code) << c.text << ": " << e.what();
        }
    }
}

// Whether a character fits the file's code page is the writer's to say
// (it knows the code page); conversion checks only the length.
TEST(TextToValue, Jet3TextIsCheckedForLengthOnly)
{
    // Length 10 admits both accented strings but refuses 11 plain digits.
    const Column c = col(ColumnType::Text, 10);
    EXPECT_EQ(convert::textToValue(c, "Cœur €", {}, Format::Jet3), Value(std::string("Cœur €")));
    EXPECT_EQ(convert::textToValue(c, "Łódź", {}, Format::Jet3), Value(std::string("Łódź")));
    EXPECT_THROW(convert::textToValue(c, "12345678901", {}, Format::Jet3), Error);
}
