/*
 * Builds the bytes of Jet 4 index keys. appendKeyPart appends one column's key part: a flag byte,
 * then a big-endian encoding that sorts bytewise in value order. Signed and floating values are
 * bit-flipped so they compare as unsigned bytes. Text goes through textSortKey, which looks each
 * character up in a per-character table loaded once from a tab-separated file in the data folder.
 * It collects separate main, extra, unprintable and crazy streams and then joins them with
 * separator bytes. The table must exist at run time; if it is missing, the first text key throws
 * an Io error.
 */
#include "create/index_key.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "create/text_codec.h"
#include "jet/error.h"

#ifndef JET_DATA_DIR
// Build-time default for the data folder; a non-empty JET_DATA_DIR environment variable overrides
// it at run time.
#define JET_DATA_DIR "."
#endif

namespace jet::create {
namespace {

// How a character takes part in a text key, taken from the table's kind column. Ignored is the
// default for unlisted characters and contributes nothing.
enum class Kind : std::uint8_t { Ignored, Simple, Intl, Unprint, UnprintExt, IntlExt };

// One table row. inlineBytes go to the main key, extraBytes to the extra stream and unprintBytes
// to the unprintable stream. modifier is used by UnprintExt characters; crazy is collected for
// IntlExt characters.
struct CharCodes {
    Kind kind = Kind::Ignored;
    std::string inlineBytes, extraBytes, unprintBytes;  // raw bytes
    std::uint8_t modifier = 0;
    std::uint8_t crazy = 0;
};

// Decodes a hex field two digits at a time, so "4A01" gives the bytes 4A 01. "-" means empty, and
// an odd trailing digit is dropped.
std::string hexBytes(const std::string &field)
{
    std::string out;
    if (field == "-") return out;
    for (std::size_t i = 0; i + 1 < field.size(); i += 2)
        out.push_back(char(std::stoi(field.substr(i, 2), nullptr, 16)));
    return out;
}

// Loads the table once per process through call_once. It is indexed by UTF-16 code unit and has
// 65536 entries.
const std::vector<CharCodes> &sortTable()
{
    static std::vector<CharCodes> table;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string dir = JET_DATA_DIR;
        if (const char *env = std::getenv("JET_DATA_DIR"); env && *env) dir = env;
        std::ifstream in(dir + "/text-sortkeys-jet4-general-legacy.tsv");
        // A missing file leaves the table empty. Because call_once has then completed, later calls
        // do not retry the load; each throws below.
        if (!in) return;
        std::vector<CharCodes> t(0x10000);
        std::string line;
        bool header = true;
        while (std::getline(in, line)) {
            // Blank and '#' lines are skipped, and the first remaining line is the column header.
            if (line.empty() || line[0] == '#') continue;
            if (header) { header = false; continue; }
            std::istringstream fields(line);
            std::string cp, kind, inl, extra, unprint, modifier, crazy;
            std::getline(fields, cp, '\t');
            std::getline(fields, kind, '\t');
            std::getline(fields, inl, '\t');
            std::getline(fields, extra, '\t');
            std::getline(fields, unprint, '\t');
            std::getline(fields, modifier, '\t');
            std::getline(fields, crazy, '\t');
            // at() throws out_of_range for a code point above 0xFFFF rather than writing past the
            // table.
            CharCodes &c = t.at(std::stoul(cp, nullptr, 16));
            if (kind == "simple") c.kind = Kind::Simple;
            else if (kind == "intl") c.kind = Kind::Intl;
            else if (kind == "unprint") c.kind = Kind::Unprint;
            else if (kind == "unprint_ext") c.kind = Kind::UnprintExt;
            else if (kind == "intl_ext") c.kind = Kind::IntlExt;
            c.inlineBytes = hexBytes(inl);
            c.extraBytes = hexBytes(extra);
            c.unprintBytes = hexBytes(unprint);
            if (modifier != "-") c.modifier = std::uint8_t(std::stoul(modifier, nullptr, 16));
            if (crazy != "-") c.crazy = std::uint8_t(std::stoul(crazy, nullptr, 16));
        }
        // The table is filled only after the whole file has been read. If a stoul call throws,
        // call_once passes the exception on and the next call tries the load again.
        table = std::move(t);
    });
    if (table.empty())
        throw Error(ErrorCode::Io, "text sort table not found (set JET_DATA_DIR to the engine's data folder)");
    return table;
}

// Writes the most significant byte first, so byte order follows numeric order for unsigned values:
// 0x1234 in two bytes gives 12 34.
void appendBigEndian(Buffer &key, std::uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) key.push_back(std::uint8_t(v >> (8 * i)));
}

// Flipping the top bit maps two's complement onto unsigned order. In two bytes, -1 becomes 7F FF
// and 1 becomes 80 01, so negatives sort first.
void appendSigned(Buffer &key, std::int64_t v, int bytes)
{
    std::size_t at = key.size();
    appendBigEndian(key, std::uint64_t(v), bytes);
    key[at] ^= 0x80;
}

void appendFloating(Buffer &key, std::uint64_t bits, int bytes)
{
    std::size_t at = key.size();
    appendBigEndian(key, bits, bytes);
    bool negative = key[at] & 0x80;
    if (negative)
        for (std::size_t i = at; i < key.size(); ++i) key[i] = ~key[i];
    else
        key[at] ^= 0x80;
}

} // namespace

// Only the first 255 code units count, and trailing spaces are dropped, so "ab " and "ab" give the
// same key.
Buffer textSortKey(const std::u16string &input)
{
    const auto &table = sortTable();
    std::u16string s = input.substr(0, 255);
    while (!s.empty() && s.back() == u' ') s.pop_back();

    Buffer main, extra, unprint;
    std::vector<std::uint8_t> crazy;
    // pos counts the characters that put bytes into the main key. extraChars counts the positions
    // already represented in the extra stream.
    std::size_t pos = 0, extraChars = 0, unprintPrefix = 0;
    bool extraStarted = false;

    for (char16_t c : s) {
        CharCodes sur;
        const CharCodes *row = &table[c];
        // Surrogate code units are not looked up in the table. Each gets an Intl entry built from
        // its own value, with two inline bytes and a fixed extra byte.
        if (c >= 0xD800 && c <= 0xDFFF) {
            std::uint16_t v;
            if (c < 0xDC00) {
                v = std::uint16_t(c - 10238);
            } else {
                unsigned o = (c - 0xDC00) % 1024;
                unsigned k = o < 8 ? 9992 : o < 262 ? 9990 : o < 516 ? 9988 : o < 770 ? 9986 : 9984;
                v = std::uint16_t(c - k);
            }
            sur.kind = Kind::Intl;
            sur.inlineBytes = {char(v >> 8), char(v & 0xFF)};
            sur.extraBytes = "\x3F";
            row = &sur;
        }
        if (row->kind == Kind::Ignored) continue;
        std::size_t p = pos;
        if (!row->inlineBytes.empty()) {
            main.insert(main.end(), row->inlineBytes.begin(), row->inlineBytes.end());
            ++pos;
        }
        bool hasExtra = !row->extraBytes.empty();
        if (hasExtra || row->kind == Kind::UnprintExt) {
            extraStarted = true;
            // Pads the extra stream so its entries line up with main-key positions: each earlier
            // character that had no extra bytes gets a 0x02.
            while (extraChars < p) { extra.push_back(0x02); ++extraChars; }
            if (hasExtra) {
                extra.insert(extra.end(), row->extraBytes.begin(), row->extraBytes.end());
                ++extraChars;
            } else if (extra.empty()) {
                extra.push_back(row->modifier);
                unprintPrefix = 1;
            } else {
                extra.back() = std::uint8_t(extra.back() + row->modifier);
            }
        }
        if (!row->unprintBytes.empty()) {
            // Position of this unprintable character. Once the extra stream has begun, it counts
            // the extra bytes plus the positions not yet padded, minus any leading modifier. It is
            // stored big-endian as 0x8000 | (7 + 4u), so u = 2 gives 80 0F.
            std::size_t u = extraStarted ? extra.size() + (p - extraChars) - unprintPrefix : p;
            std::uint16_t v = std::uint16_t(0x8000 | (7 + 4 * u));
            unprint.push_back(std::uint8_t(v >> 8));
            unprint.push_back(std::uint8_t(v & 0xFF));
            unprint.push_back(0x06);
            unprint.insert(unprint.end(), row->unprintBytes.begin(), row->unprintBytes.end());
        }
        if (row->kind == Kind::IntlExt) crazy.push_back(row->crazy);
    }

    // The key is assembled as main, then 0x01, then the extra stream if anything besides main
    // exists. A 01 01 separator and the crazy and unprintable sections follow only when those have
    // data. Every key ends with 0x00.
    Buffer key = main;
    key.push_back(0x01);
    while (!extra.empty() && extra.back() <= 0x02) extra.pop_back();
    if (!extra.empty() || !unprint.empty() || !crazy.empty()) {
        key.insert(key.end(), extra.begin(), extra.end());
        if (!crazy.empty() || !unprint.empty()) {
            key.push_back(0x01);
            key.push_back(0x01);
            if (!crazy.empty()) {
                while (!crazy.empty() && crazy.back() == 0x03) crazy.pop_back();
                for (std::size_t i = 0; i < crazy.size(); i += 3) {
                    std::uint8_t b = 0x80;
                    b |= crazy[i] << 4;
                    if (i + 1 < crazy.size()) b |= crazy[i + 1] << 2;
                    if (i + 2 < crazy.size()) b |= crazy[i + 2];
                    key.push_back(b);
                }
                for (std::uint8_t b : {0xFF, 0x02, 0x80, 0xFF, 0x80}) key.push_back(b);
                if (!unprint.empty()) key.push_back(0xFF);
            }
            if (!unprint.empty()) {
                key.push_back(0x01);
                key.insert(key.end(), unprint.begin(), unprint.end());
            }
        }
    }
    key.push_back(0x00);
    return key;
}

// Appends one column's key part: 0x7F followed by the value's encoding, or a single 0x00 for a
// null, which therefore sorts before any non-null part.
void appendKeyPart(Buffer &key, ColumnType type, const Value &v)
{
    // Booleans never take the null form: they get 0x7F, then 0x00 for true or 0xFF for anything
    // else, null included. So true sorts before false.
    if (type == ColumnType::Boolean) {
        key.push_back(0x7F);
        key.push_back(std::get_if<bool>(&v) && std::get<bool>(v) ? 0x00 : 0xFF);
        return;
    }
    if (isNull(v)) {
        key.push_back(0x00);
        return;
    }
    key.push_back(0x7F);
    switch (type) {
    // A Byte value is unsigned, so its single byte goes in as it is.
    case ColumnType::Byte: key.push_back(std::uint8_t(std::get<std::int64_t>(v))); return;
    case ColumnType::Int: appendSigned(key, std::get<std::int64_t>(v), 2); return;
    case ColumnType::Long: appendSigned(key, std::get<std::int64_t>(v), 4); return;
    // Currency is keyed by its integer count of ten-thousandths, so 1.5 is keyed as 15000.
    case ColumnType::Money: appendSigned(key, std::get<Currency>(v).tenThousandths, 8); return;
    case ColumnType::Float:
        // A Float column rounds the stored double to single precision before its bits are taken.
        appendFloating(key, std::bit_cast<std::uint32_t>(float(std::get<double>(v))), 4);
        return;
    case ColumnType::Double:
        appendFloating(key, std::bit_cast<std::uint64_t>(std::get<double>(v)), 8);
        return;
    case ColumnType::DateTime:
        // A date is keyed by its day count through the floating encoding, so earlier dates sort
        // first.
        appendFloating(key, std::bit_cast<std::uint64_t>(std::get<DateTime>(v).days), 8);
        return;
    case ColumnType::Text: {
        // Text is converted from UTF-8 to UTF-16 and keyed by textSortKey, whose result already
        // ends in 0x00.
        Buffer t = textSortKey(utf16FromUtf8(std::get<std::string>(v)));
        key.insert(key.end(), t.begin(), t.end());
        return;
    }
    // Memo and every type not listed above cannot be indexed.
    default:
        throw Error(ErrorCode::Unsupported, "cannot index a column of this type");
    }
}

} // namespace jet::create
