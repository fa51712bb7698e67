#include "index/sortkey.h"

#include <array>

#include "index/sortkey_tables.h"

namespace jet::index {

namespace {

using Bytes = std::vector<std::uint8_t>;

std::u16string_view prepare(std::u16string_view text)
{
    if (text.size() > 255) text = text.substr(0, 255);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    return text;
}

// Jet 4 "General" (legacy). The key has a main part (one inline code per
// character), an "extra" part for accents and similar marks, a part for
// unprintable characters (each with its position) and a list of 2-bit
// "crazy" codes for some characters outside Latin-1.
void jet4Key(std::u16string_view text, bool ascending, Bytes &out)
{
    const size_t start = out.size();
    Bytes extra, unprint;
    std::vector<std::uint8_t> crazy;
    size_t extraChars = 0;      // characters the extra part describes
    size_t unprintPrefix = 0;   // 1 when the extra part began with a modifier
    bool extraStarted = false;
    size_t pos = 0;             // characters that produced inline bytes

    for (char16_t c : text) {
        const std::uint8_t *inl = nullptr, *ext = nullptr, *unp = nullptr;
        size_t inlLen = 0, extLen = 0, unpLen = 0;
        std::uint8_t modifier = 0, crazyCode = 0;
        std::uint8_t surrogate[3];
        if (c >= 0xD800 && c <= 0xDFFF) {
            unsigned v;
            if (c <= 0xDBFF) {
                v = c - 10238u;
            } else {
                const unsigned o = (c - 0xDC00u) % 1024u;
                const unsigned k = o < 8 ? 9992 : o < 262 ? 9990 : o < 516 ? 9988 : o < 770 ? 9986 : 9984;
                v = c - k;
            }
            surrogate[0] = static_cast<std::uint8_t>(v >> 8);
            surrogate[1] = static_cast<std::uint8_t>(v);
            surrogate[2] = 0x3F;
            inl = surrogate; inlLen = 2;
            ext = surrogate + 2; extLen = 1;
        } else {
            const SortCharacter sc = jet4SortCharacter(c);
            if (!sc.row) continue;
            inl = sc.bytes; inlLen = sc.row->inlineLen;
            ext = inl + inlLen; extLen = sc.row->extraLen;
            unp = ext + extLen; unpLen = sc.row->unprintLen;
            if (static_cast<SortKind>(sc.row->kind) == SortKind::UnprintExt) modifier = sc.row->modifier;
            crazyCode = sc.row->crazy;
        }

        const size_t p = pos;
        if (inlLen) {
            out.insert(out.end(), inl, inl + inlLen);
            ++pos;
        }
        if (extLen || modifier) {
            while (extraChars < p) { extra.push_back(0x02); ++extraChars; }
            if (extLen) {
                extra.insert(extra.end(), ext, ext + extLen);
                ++extraChars;
            } else if (extra.empty()) {
                extra.push_back(modifier);
                unprintPrefix = 1;
            } else {
                extra.back() = static_cast<std::uint8_t>(extra.back() + modifier);
            }
            extraStarted = true;
        }
        if (unpLen) {
            const size_t u = extraStarted ? extra.size() + (p - extraChars) - unprintPrefix : p;
            const unsigned v = 0x8000u | static_cast<unsigned>(7 + 4 * u);
            unprint.push_back(static_cast<std::uint8_t>(v >> 8));
            unprint.push_back(static_cast<std::uint8_t>(v));
            unprint.push_back(0x06);
            unprint.insert(unprint.end(), unp, unp + unpLen);
        }
        if (crazyCode) crazy.push_back(crazyCode);
    }

    out.push_back(0x01);
    while (!extra.empty() && extra.back() <= 0x02) extra.pop_back();
    if (!extra.empty() || !unprint.empty() || !crazy.empty()) {
        out.insert(out.end(), extra.begin(), extra.end());
        if (!crazy.empty() || !unprint.empty()) {
            out.push_back(0x01);
            out.push_back(0x01);
            if (!crazy.empty()) {
                while (!crazy.empty() && crazy.back() == 0x03) crazy.pop_back();
                for (size_t i = 0; i < crazy.size(); i += 3) {
                    std::uint8_t b = 0x80;
                    for (size_t k = 0; k < 3 && i + k < crazy.size(); ++k)
                        b |= static_cast<std::uint8_t>((crazy[i + k] & 0x03) << (4 - 2 * k));
                    out.push_back(b);
                }
                for (std::uint8_t b : {0xFF, 0x02, 0x80, 0xFF, 0x80}) out.push_back(b);
                if (!unprint.empty()) out.push_back(0xFF);
            }
            if (!unprint.empty()) {
                out.push_back(0x01);
                out.insert(out.end(), unprint.begin(), unprint.end());
            }
        }
    }
    if (!ascending) {
        out.push_back(0x00);
        for (size_t i = start; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
    }
    out.push_back(0x00);
}

// True when a Jet 3 main-part byte is the code of a base letter that can
// carry an accent (kind "significant").
bool jet3SignificantCode(std::uint8_t code)
{
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (char16_t c = 0x20; c < 0x7F; ++c) {
            const SortCharacter sc = jet3SortCharacter(c);
            if (sc.row && static_cast<SortKind>(sc.row->kind) == SortKind::Significant &&
                sc.row->inlineLen == 1)
                t[sc.bytes[0]] = true;
        }
        return t;
    }();
    return table[code];
}

// Jet 3 "General 97": the main part plus a nibble string that records the
// accents, with a placeholder for every plain base letter before them.
void jet3Key(std::u16string_view text, bool ascending, Bytes &out)
{
    const size_t start = out.size();
    std::vector<std::uint8_t> nibbles;
    bool started = false;
    size_t significant = 0;
    for (char16_t c : text) {
        // U+0000 sorts like the other control characters (seen in an Access 97 file).
        const SortCharacter sc = jet3SortCharacter(c == 0 ? char16_t(1) : c);
        if (!sc.row) continue;
        out.insert(out.end(), sc.bytes, sc.bytes + sc.row->inlineLen);
        const auto kind = static_cast<SortKind>(sc.row->kind);
        if (kind == SortKind::Simple && sc.row->inlineLen > 1) {
            // Ligatures (ß, æ, œ) count as the two base letters they sort as,
            // as in Access 97 files.
            significant += sc.row->inlineLen;
        } else if (kind == SortKind::Significant) {
            ++significant;
        } else if (kind == SortKind::Simple && sc.row->inlineLen > 1) {
            // A letter that sorts as several letters (ß as "ss") counts each
            // base letter it expands to (seen in Access-made nwind.mdb keys).
            for (std::uint8_t i = 0; i < sc.row->inlineLen; ++i)
                if (jet3SignificantCode(sc.bytes[i]))
                    ++significant;
        } else if (kind == SortKind::Intl) {
            if (!started) { nibbles.push_back(0); started = true; }
            nibbles.insert(nibbles.end(), significant, 2);
            significant = 0;
            const std::uint8_t e = sc.row->extraLen ? sc.bytes[sc.row->inlineLen] : 0;
            nibbles.push_back(e & 0x0F);
        }
    }
    if (started) {
        nibbles.push_back(0);
        if (nibbles.size() % 2) nibbles.push_back(0);
        for (size_t i = 0; i < nibbles.size(); i += 2)
            out.push_back(static_cast<std::uint8_t>((nibbles[i] << 4) | nibbles[i + 1]));
    } else {
        out.push_back(0x00);
    }
    if (!ascending)
        for (size_t i = start; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
}

} // namespace

void appendTextKey(TextOrder order, std::u16string_view text, bool ascending, Bytes &out)
{
    if (order == TextOrder::Jet4GeneralLegacy) jet4Key(prepare(text), ascending, out);
    else jet3Key(prepare(text), ascending, out);
}

} // namespace jet::index
