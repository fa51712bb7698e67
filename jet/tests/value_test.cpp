// Decoders that are easy to get wrong: text forms, dates before 1899-12-30,
// currency, numeric, floating point, and the user's display forms.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>

#include "dump/json_dump.h"
#include "jet/value.h"
#include "value/format.h"
#include "value/text.h"

using namespace jet;

namespace {
// Builds a ByteView from the vector's data pointer and size.
util::ByteView view(const std::vector<std::uint8_t> &b) { return util::ByteView(b.data(), b.size()); }
} // namespace

TEST(Text, Jet4CompressedAndPlainUnicode)
{
    struct Case { const char *what; std::vector<std::uint8_t> bytes; std::string utf8; };
    // Plain text is little-endian UTF-16 (41 00 is A). An FF FE header switches to one byte per
    // character, and each 00 toggles between one-byte and two-byte runs. In the switched case, AC
    // 20 gives U+20AC and 53 01 gives U+0153.
    const std::vector<Case> cases = {
        {"plain UCS-2", {0x41, 0x00, 0xE9, 0x00}, "A\xC3\xA9"},
        {"compressed", {0xFF, 0xFE, 'a', 'b', 0xE9}, "ab\xC3\xA9"},
        {"compressed, empty", {0xFF, 0xFE}, ""},
        {"runs switched by 00", {0xFF, 0xFE, 'a', 0x00, 0xAC, 0x20, 0x53, 0x01, 0x00, 'b'},
         "a\xE2\x82\xAC\xC5\x93" "b"},
        {"ends in uncompressed mode", {0xFF, 0xFE, 'x', 0x00, 0x52, 0x01}, "x\xC5\x92"},
        {"odd byte left in uncompressed mode is dropped", {0xFF, 0xFE, 0x00, 0x41, 0x00, 0x42}, "A"},
        {"surrogate pair", {0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},
        {"one byte FF is not a header", {0xFF}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(value::decodeJet4Text(view(c.bytes)), c.utf8);
    }
}

TEST(Text, LoneSurrogateSurvivesToTheJsonEscape)
{
    std::vector<std::uint8_t> b = {'a', 0, 0x00, 0xD8, 'b', 0};
    std::string s = value::decodeJet4Text(view(b));
    EXPECT_EQ(dump::jsonString(s), "\"a\\ud800b\"");
    EXPECT_EQ(dump::jsonString("q\"\\\n\r\t\b\f\x01/\xC3\xA9"), "\"q\\\"\\\\\\n\\r\\t\\b\\f\\u0001/\xC3\xA9\"");
}

TEST(Text, Jet3CodePages)
{
    value::CodePage cp1252(1252);
    std::vector<std::uint8_t> b = {'U', 'm', 's', 0xE4, 't', 'z', 'e', 0x80, 0x81, 0x9C};
    // 0x81 has no mapping in 1252 and decodes to U+FFFD (EF BF BD). The other bytes map to ä, €
    // and œ.
    EXPECT_EQ(cp1252.decode(view(b)), "Ums\xC3\xA4tze\xE2\x82\xAC\xEF\xBF\xBD\xC5\x93");
    value::CodePage cp1251(1251);
    std::vector<std::uint8_t> cyr = {0xC0, 0xE1};
    EXPECT_EQ(cp1251.decode(view(cyr)), "\xD0\x90\xD0\xB1");  // Аб
    EXPECT_EQ(cp1252.encode(0x20AC), 0x80);
    // encode returns -1 when the code point has no byte in the page.
    EXPECT_EQ(cp1252.encode(0x4E00), -1);
}

TEST(Text, FoldCaseCoversFrenchLetters)
{
    EXPECT_EQ(value::foldCase("L'ATELIER \xC3\x89T\xC3\x89 \xC5\x92UF"), "l'atelier \xC3\xA9t\xC3\xA9 \xC5\x93uf");
}

TEST(Format, DatesIncludingBefore1899)
{
    struct Case { double v; const char *iso; };
    // The integer part picks the day and the fraction always counts forward from midnight. For
    // -94.43, day -94 is 1899-09-27, and 0.43 × 86400 = 37152 s, which is 10:19:12. Fractional
    // seconds print only when present.
    for (Case c : {Case{0, "1899-12-30T00:00:00"}, Case{-1.25, "1899-12-29T06:00:00"},
                   Case{-94.43, "1899-09-27T10:19:12"}, Case{36526.5, "2000-01-01T12:00:00"},
                   Case{-1.0, "1899-12-29T00:00:00"}, Case{1.0 + 1.5 / 86400, "1899-12-31T00:00:01.5"},
                   Case{2.0 - 0.0004 / 86400, "1900-01-01T00:00:00"},  // 0.9996 s rounds up
                   Case{-462395, "0634-01-01T00:00:00"}, Case{2958465, "9999-12-31T00:00:00"}}) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(value::formatIsoDate(c.v), c.iso);
    }
    // Values beyond the date range fall back to the plain number text.
    EXPECT_EQ(value::formatIsoDate(1e300), value::formatDouble(1e300));  // out of range: no crash
    EXPECT_EQ(value::formatIsoDate(std::nan("")), "NaN");
}

TEST(Format, MoneyNumericAndFloats)
{
    // Money is in 1/10000 units with trailing zeros trimmed. LLONG_MIN must print without
    // overflow.
    EXPECT_EQ(value::formatMoney(125000), "12.5");
    EXPECT_EQ(value::formatMoney(-1), "-0.0001");
    EXPECT_EQ(value::formatMoney(0), "0");
    EXPECT_EQ(value::formatMoney(187000000), "18700");
    EXPECT_EQ(value::formatMoney(LLONG_MIN), "-922337203685477.5808");

    // Builds a 17-byte numeric with a sign byte and four 32-bit words. Each word is stored
    // little-endian, and only the first and last words are set here.
    auto numeric = [](bool neg, std::uint32_t w0, std::uint32_t w3, int scale) {
        std::vector<std::uint8_t> b(17, 0);
        b[0] = neg ? 0x80 : 0;
        for (int i = 0; i < 4; ++i) {
            b[1 + i] = (w0 >> (8 * i)) & 0xFF;      // most significant word first
            b[13 + i] = (w3 >> (8 * i)) & 0xFF;
        }
        return value::decodeNumeric(util::ByteView(b.data(), b.size()), scale);
    };
    EXPECT_EQ(numeric(false, 0, 1, 0), "1");
    EXPECT_EQ(numeric(true, 0, 1, 0), "-1");
    EXPECT_EQ(numeric(true, 0, 1234, 2), "-12.34");
    EXPECT_EQ(numeric(false, 0, 5, 3), "0.005");
    // A negative zero prints without its sign but keeps the scale's digits.
    EXPECT_EQ(numeric(true, 0, 0, 2), "0.00");
    // Setting the top word to 1 gives 2^96, so all four words must take part in the arithmetic.
    EXPECT_EQ(numeric(false, 1, 0, 0), "79228162514264337593543950336");  // 2^96
    EXPECT_EQ(value::trimFraction("12.340"), "12.34");
    EXPECT_EQ(value::trimFraction("0.00"), "0");

    EXPECT_EQ(value::formatDouble(1e20), "100000000000000000000");
    EXPECT_EQ(value::formatDouble(-0.0), "0");
    EXPECT_EQ(value::formatDouble(-INFINITY), "-Infinity");
    EXPECT_EQ(dump::jsonValue(Value(std::nan("")), ColumnType::Double), "\"NaN\"");
}

// Fewest digits that read back as the same value, then zeros up to the
// decimal point: never the exact binary value's integer digits.
TEST(Format, ShortestDigitsInPlainNotation)
{
    struct FloatCase { float v; const char *text; };
    const FloatCase singles[] = {
        {0.15f, "0.15"},
        {-0.00035134f, "-0.00035134"},
        {-8540981760.0f, "-8540982000"},        // exact value -8540981760
        {16777217.0f, "16777216"},              // 2^24 + 1 rounds to 2^24: all 8 digits needed
        {1e10f, "10000000000"},
        {3.4028235e38f, "340282350000000000000000000000000000000"},  // FLT_MAX
        {1.0e-45f, "0.000000000000000000000000000000000000000000001"},  // smallest denormal
        {123.456f, "123.456"},
        {-1.0f, "-1"},
        {-0.0f, "0"},
        {INFINITY, "Infinity"},
    };
    for (const auto &c : singles) {
        EXPECT_EQ(value::formatFloat(c.v), c.text) << c.text;
        // Each expected text must also parse back to the identical single, proving the digits are
        // enough.
        EXPECT_EQ(std::strtof(c.text, nullptr), c.v) << c.text;  // reads back as the same single
    }
    // A Float column formats a widened double with single-precision digits, not the double's
    // longer expansion.
    EXPECT_EQ(dump::jsonValue(Value(static_cast<double>(-8540981760.0f)), ColumnType::Float),
              "-8540982000");

    struct DoubleCase { double v; const char *text; };
    const DoubleCase doubles[] = {
        {1e23, "100000000000000000000000"},     // exact value 99999999999999991611392
        {444.555, "444.555"},
        {-94.43, "-94.43"},
        {1.5e-7, "0.00000015"},
    };
    for (const auto &c : doubles) {
        EXPECT_EQ(value::formatDouble(c.v), c.text) << c.text;
        // The same round-trip rule applies at double precision.
        EXPECT_EQ(std::strtod(c.text, nullptr), c.v) << c.text;
    }
}

TEST(Display, FrenchForms)
{
    struct Case { Value v; std::optional<std::string> text; };
    // Null displays as no text. Decimals use a comma and doubles are cut to 15 significant digits,
    // so 0.1 + 0.2 shows 0,3. Money shows at least two decimals and up to four. Decimal keeps its
    // trailing zero. Dates are day-first, with a time only when the fraction is nonzero.
    const std::vector<Case> cases = {
        {std::monostate{}, std::nullopt},
        {true, "Vrai"},
        {false, "Faux"},
        {std::int64_t{-42}, "-42"},
        {2.5, "2,5"},
        {static_cast<double>(0.15f), "0,15"},        // a single, widened
        {0.1 + 0.2, "0,3"},                           // 15 significant digits
        {-94.43, "-94,43"},
        {Currency{125000}, "12,50"},
        {Currency{31416}, "3,1416"},
        {Currency{0}, "0,00"},
        {DateTime{37207}, "12/11/2001"},
        {DateTime{37207.75}, "12/11/2001 18:00:00"},
        {DateTime{-1.25}, "29/12/1899 06:00:00"},
        {std::string("L'Atelier"), "L'Atelier"},
        {Bytes{0x0A, 0xFF}, "0aff"},
        {Decimal{"-12.340"}, "-12,340"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(displayText(c.v), c.text);
}
