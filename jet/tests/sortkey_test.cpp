/*
 * Checks the index key encoders against fixed hex strings and against each other. Text keys are
 * built by turning UTF-8 into UTF-16 and handing the result to appendTextKey for one of two text
 * orders. Per-column key parts come from appendKeyPart. Besides exact bytes, the tests require
 * that comparing two keys byte by byte gives the same order as comparing the values, in both
 * directions. That is the property an index relies on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/utf16.h"
#include "index/key_encoder.h"
#include "index/sortkey.h"

using jet::index::TextOrder;

namespace {

// Renders bytes as uppercase hex pairs joined by single spaces, with no trailing space; an empty
// vector gives "". For example {0x7F, 0x00} becomes "7F 00".
std::string hex(const std::vector<std::uint8_t> &b)
{
    static const char *d = "0123456789ABCDEF";
    std::string s;
    for (auto x : b) {
        if (!s.empty()) s += ' ';
        // High nibble first, then low nibble, so 0xC8 prints as "C8".
        s += d[x >> 4];
        s += d[x & 15];
    }
    return s;
}

// Text arrives as UTF-8 so the cases stay readable. It is converted to UTF-16 before encoding
// because appendTextKey takes UTF-16.
std::string textKey(TextOrder o, const std::string &utf8, bool asc = true)
{
    std::vector<std::uint8_t> out;
    jet::index::appendTextKey(o, jet::convert::utf8ToUtf16(utf8), asc, out);
    return hex(out);
}

// One expected text key: the sort order, the input text, the direction, and the hex it must
// produce.
struct TextCase {
    TextOrder order;
    const char *text;
    bool ascending;
    const char *key;
};

} // namespace

// Keys as found in index pages of Access-made files: case folds, accents go
// to a separate part, unprintable characters carry their position.
TEST(SortKey, TextKeysMatchAccess)
{
    // In these rows a descending key is the byte-wise complement of the ascending one (4A becomes
    // B5, 01 becomes FE). The Jet4 order also appends one more 00 in that case.
    const TextCase cases[] = {
        {TextOrder::Jet4GeneralLegacy, "abc", true, "4A 4C 4D 01 00"},
        {TextOrder::Jet4GeneralLegacy, "ABC", true, "4A 4C 4D 01 00"},
        {TextOrder::Jet4GeneralLegacy, "abc", false, "B5 B3 B2 FE FF 00"},
        {TextOrder::Jet4GeneralLegacy, "été", true, "51 6D 51 01 0E 02 0E 00"},
        {TextOrder::Jet4GeneralLegacy, "a-b", true, "4A 4C 01 01 01 01 80 0B 06 82 00"},
        {TextOrder::Jet4GeneralLegacy, "", true, "01 00"},
        {TextOrder::Jet4GeneralLegacy, "abc   ", true, "4A 4C 4D 01 00"},  // trailing blanks ignored
        {TextOrder::Jet3General97, "abc", true, "60 61 62 00"},
        {TextOrder::Jet3General97, "abc", false, "9F 9E 9D FF"},
        {TextOrder::Jet3General97, "été", true, "66 77 66 04 40"},
        {TextOrder::Jet3General97, "Zoé", true, "7E 72 66 02 40"},
        {TextOrder::Jet3General97, "Frankfurt a.M. ", true, "67 75 60 70 6C 67 78 75 77 11 60 1F 6F 1F 00"},
        // A ligature counts as the two letters it sorts as (Access 97 file).
        {TextOrder::Jet3General97, "Plutzer Lebensmittelgroßmärkte AG", true,
         "73 6D 78 77 7E 66 75 11 6D 66 61 66 70 76 6F 6A 77 77 66 6D 68 75 72 76 76 6F 60 75 6C 77 66 11 60 68 "
         "02 22 22 22 22 22 60"},
    };
    // The text is streamed with each failure so the failing row can be identified.
    for (const auto &c : cases)
        EXPECT_EQ(textKey(c.order, c.text, c.ascending), c.key) << c.text;
}

// An Access 97 file holds "Lock" followed by U+0000 with the key of a control character.
TEST(SortKey, Jet3NulSortsAsAControlCharacter)
{
    std::vector<std::uint8_t> out;
    // The explicit length of 5 is needed. Built from a bare char16_t pointer, the string would
    // stop at the embedded null and hold only "Lock".
    jet::index::appendTextKey(TextOrder::Jet3General97, std::u16string(u"Lock\0", 5), true, out);
    EXPECT_EQ(hex(out), "6D 72 62 6C 10 00");
}

TEST(SortKey, OnlyFirst255CharactersCount)
{
    // Both strings share the same 255 leading letters and differ only in the 256th, so their keys
    // must match.
    const std::string a(255, 'a');
    EXPECT_EQ(textKey(TextOrder::Jet4GeneralLegacy, a + "b"), textKey(TextOrder::Jet4GeneralLegacy, a + "c"));
    EXPECT_EQ(textKey(TextOrder::Jet3General97, a + "b"), textKey(TextOrder::Jet3General97, a + "c"));
    // This pair differs at the 255th character, inside the counted range, so the keys must differ.
    EXPECT_NE(textKey(TextOrder::Jet4GeneralLegacy, a), textKey(TextOrder::Jet4GeneralLegacy, a.substr(1) + "b"));
}

TEST(SortKey, TextOrderFollowsFrenchExpectations)
{
    // Sorted the way a user expects: accents after the plain letter, case ignored.
    const char *sorted[] = {"abbé", "Abbey", "cafe", "café", "Cafés", "cote", "côte", "zèbre"};
    for (auto order : {TextOrder::Jet4GeneralLegacy, TextOrder::Jet3General97}) {
        // Compares neighbours only. With i + 1 < size, the loop never reads past the array, and it
        // stops after the last pair.
        for (size_t i = 0; i + 1 < std::size(sorted); ++i) {
            std::vector<std::uint8_t> a, b;
            jet::index::appendTextKey(order, jet::convert::utf8ToUtf16(sorted[i]), true, a);
            jet::index::appendTextKey(order, jet::convert::utf8ToUtf16(sorted[i + 1]), true, b);
            // std::vector<uint8_t> compares lexicographically as unsigned bytes. This is the same
            // order an index gets from comparing raw key bytes.
            EXPECT_LT(a, b) << sorted[i] << " / " << sorted[i + 1];
        }
    }
}

namespace {

// One expected key part: column type, direction, value, and the hex it must produce.
struct KeyCase {
    jet::ColumnType type;
    bool ascending;
    jet::Value value;
    const char *key;
};

} // namespace

TEST(KeyEncoder, EveryColumnType)
{
    using jet::ColumnType;
    // A non-null value starts with 7F when ascending and 80 when descending. A null Long ascending
    // is just 00, and a null Text descending is just FF, so nulls sort first ascending and last
    // descending. A null Boolean encodes exactly like false. Numbers read as big-endian with the
    // top bit flipped: Long 1 gives 80 00 00 01, and Int 258 (0x0102) gives 81 02. A negative
    // Double such as -1.5 (0xBFF8…) has every bit inverted, giving 40 07 FF….
    const KeyCase cases[] = {
        {ColumnType::Long, true, std::int64_t{1}, "7F 80 00 00 01"},
        {ColumnType::Long, false, std::int64_t{1}, "80 7F FF FF FE"},
        {ColumnType::Long, true, std::int64_t{-1}, "7F 7F FF FF FF"},
        {ColumnType::Int, true, std::int64_t{258}, "7F 81 02"},
        {ColumnType::Byte, true, std::int64_t{200}, "7F C8"},
        {ColumnType::Byte, false, std::int64_t{200}, "80 37"},
        {ColumnType::Double, true, 1.5, "7F BF F8 00 00 00 00 00 00"},
        {ColumnType::Double, true, -1.5, "7F 40 07 FF FF FF FF FF FF"},
        {ColumnType::Double, false, -1.5, "80 BF F8 00 00 00 00 00 00"},
        {ColumnType::Float, true, 1.5, "7F BF C0 00 00"},
        {ColumnType::DateTime, true, jet::DateTime{1.5}, "7F BF F8 00 00 00 00 00 00"},
        {ColumnType::Money, true, jet::Currency{12500}, "7F 80 00 00 00 00 00 30 D4"},
        {ColumnType::Boolean, true, true, "7F 00"},
        {ColumnType::Boolean, true, false, "7F FF"},
        {ColumnType::Boolean, false, true, "80 FF"},
        {ColumnType::Boolean, true, jet::Value{}, "7F FF"},
        {ColumnType::Long, true, jet::Value{}, "00"},
        {ColumnType::Text, false, jet::Value{}, "FF"},
        {ColumnType::Guid, true, jet::Guid{"{00112233-4455-6677-8899-AABBCCDDEEFF}"},
         "7F 00 11 22 33 44 55 66 77 09 88 99 AA BB CC DD EE FF 08"},
        {ColumnType::Binary, true, jet::Bytes{1, 2, 3}, "7F 01 02 03 00 00 00 00 00 03"},
        {ColumnType::Binary, false, jet::Bytes{1, 2, 3}, "80 FE FD FC FF FF FF FF FF FC"},
        {ColumnType::Numeric, true, jet::Decimal{"1"},
         "7F FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01"},
        {ColumnType::Text, true, std::string("ABC"), "7F 4A 4C 4D 01 00"},
    };
    for (const auto &c : cases) {
        std::vector<std::uint8_t> out;
        // The braces build the column spec (type, ascending) that appendKeyPart takes.
        jet::index::appendKeyPart({c.type, c.ascending}, c.value, out);
        EXPECT_EQ(hex(out), c.key) << static_cast<int>(c.type) << " asc=" << c.ascending;
    }
}

TEST(KeyEncoder, BytewiseOrderIsValueOrder)
{
    using jet::ColumnType;
    // Each series is listed in strictly increasing value order. Binary includes an empty value and
    // a 9-byte value that extends an 8-byte one with a zero, so a longer value must still sort
    // after its prefix.
    const std::vector<std::pair<ColumnType, std::vector<jet::Value>>> series = {
        {ColumnType::Long, {std::int64_t{-70000}, std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, std::int64_t{70000}}},
        {ColumnType::Double, {-1e300, -2.5, -0.0001, 0.0, 1e-300, 3.25, 1e300}},
        {ColumnType::Money, {jet::Currency{-50000}, jet::Currency{0}, jet::Currency{1}, jet::Currency{99999999}}},
        {ColumnType::Binary, {jet::Bytes{}, jet::Bytes{0}, jet::Bytes{1, 2, 3, 4, 5, 6, 7, 8}, jet::Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0}, jet::Bytes{2}}},
    };
    for (const auto &[type, values] : series) {
        for (bool asc : {true, false}) {
            for (size_t i = 0; i + 1 < values.size(); ++i) {
                std::vector<std::uint8_t> a, b;
                jet::index::appendKeyPart({type, asc}, values[i], a);
                jet::index::appendKeyPart({type, asc}, values[i + 1], b);
                // Descending keys must invert the order exactly, so the same increasing series has
                // to produce decreasing keys.
                if (asc) EXPECT_LT(a, b) << static_cast<int>(type) << " #" << i;
                else EXPECT_GT(a, b) << static_cast<int>(type) << " #" << i;
            }
        }
    }
}
