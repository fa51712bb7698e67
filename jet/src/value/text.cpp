/*
 * Turns stored text bytes into UTF-8 and back out for comparison. Jet 4 values go through putUtf16
 * and putUtf8, with a compressed-mode state machine that each 00 byte flips. Single-byte code
 * pages use a 256-entry table that is filled from iconv or from a Windows-1252 fallback, and
 * sharedCodePage keeps the built tables under a mutex. nextCodePoint reads the UTF-8 back one code
 * point at a time, foldCase builds on it for case-insensitive matching, and encode searches the
 * same table in reverse.
 */
#include "value/text.h"

#include <cerrno>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace jet::value {

// Surrogates D800–DFFF are not rejected, so a lone surrogate gets its three-byte generalized form.
// Example: 0xE9 gives C3 A9.
void appendUtf8(std::string &out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Anything at or above 0x110000 becomes U+FFFD, and its three-byte form ends the recursion
        // after one step.
        appendUtf8(out, 0xFFFD);
    }
}

namespace {

// Writes code point c as (generalized) UTF-8 at p; returns the new end.
inline char *putUtf8(char *p, std::uint32_t c)
{
    // No upper bound is checked, so the caller must pass at most 0x10FFFF and leave four bytes of
    // room. The largest joined pair, 0x10000 + (0x3FF << 10) + 0x3FF, is exactly 0x10FFFF.
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

// Decodes UTF-16 LE pairs from in[i..n) to UTF-8 at p, stopping before a
// pair whose first byte is 00 when stopAtZero (the switch back to
// compressed mode). Surrogate pairs are joined; lone ones kept.
inline char *putUtf16(char *p, const std::uint8_t *in, std::size_t &i, std::size_t n, bool stopAtZero)
{
    // Each step needs two bytes; an odd trailing byte is left unread with i pointing at it.
    while (i + 1 < n) {
        // The pair is left unconsumed so that the caller sees the 00 and flips back to one-byte
        // mode.
        if (stopAtZero && in[i] == 0)
            break;
        std::uint32_t u = in[i] | (in[i + 1] << 8);
        i += 2;
        // A high surrogate is joined only when a whole next unit exists and, in compressed mode,
        // that unit is not the mode switch; otherwise it is written alone.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && !(stopAtZero && in[i] == 0)) {
            std::uint32_t lo = in[i] | (in[i + 1] << 8);
            if (lo >= 0xDC00 && lo < 0xE000) {
                i += 2;
                // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            }
        }
        p = putUtf8(p, u);
    }
    return p;
}

} // namespace

std::string decodeUcs2(util::ByteView b)
{
    // Each 2-byte unit yields at most 3 UTF-8 bytes, and a joined pair yields 4 bytes from 4 input
    // bytes, so n/2*3 bytes are enough; the resize drops the rest.
    std::string out(b.size() / 2 * 3 + 1, '\0');
    std::size_t i = 0;
    char *end = putUtf16(out.data(), b.data(), i, b.size(), false);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

std::string decodeJet4Text(util::ByteView b)
{
    const std::uint8_t *p = b.data();
    std::size_t n = b.size();
    // Without the FF FE marker, or with fewer than two bytes, the value is plain UCS-2.
    if (n < 2 || p[0] != 0xFF || p[1] != 0xFE)
        return decodeUcs2(b);
    // At most two UTF-8 bytes per compressed byte, three per UTF-16 pair.
    std::string out(2 * n + 1, '\0');
    char *o = out.data();
    // A compressed value starts in one-byte mode, and i starts at 2 to skip the marker.
    bool compressed = true;
    std::size_t i = 2;
    while (i < n) {
        // A 00 byte is consumed and only flips the mode, so it never reaches the output.
        if (p[i] == 0) {
            compressed = !compressed;
            ++i;
        } else if (compressed) {
            std::uint8_t c = p[i++];
            // Compressed bytes are Latin-1 code points: 0x80–0xFF take two UTF-8 bytes, for
            // example E9 gives C3 A9.
            if (c < 0x80) {
                *o++ = static_cast<char>(c);
            } else {
                *o++ = static_cast<char>(0xC0 | (c >> 6));
                *o++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        } else {
            std::size_t before = i;
            o = putUtf16(o, p, i, n, true);
            // When putUtf16 consumed nothing and the byte is not 00, only one byte is left;
            // stopping here prevents an endless loop.
            if (i == before)
                break;  // a lone trailing byte
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

namespace {

// Windows-1252, used when the system has no converter for a code page.
const std::uint16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Opens a "CP<number>" to UTF-32LE converter and converts each byte value on its own. It returns
// false only when the converter cannot be opened. A byte that fails, stays unconsumed or yields
// anything other than exactly four output bytes maps to U+FFFD.
bool fillFromIconv(int number, std::uint32_t *table)
{
    std::string name = "CP" + std::to_string(number);
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        unsigned char outBuf[16];
        char *ip = &in;
        char *op = reinterpret_cast<char *>(outBuf);
        std::size_t il = 1, ol = sizeof outBuf;
        // Resetting the shift state before each byte keeps one byte's failure from affecting the
        // next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::size_t r = iconv(cd, &ip, &il, &op, &ol);
        if (r == static_cast<std::size_t>(-1) || il != 0 || sizeof outBuf - ol != 4)
            table[b] = 0xFFFD;
        else
            table[b] = outBuf[0] | (outBuf[1] << 8) | (outBuf[2] << 16) |
                       (static_cast<std::uint32_t>(outBuf[3]) << 24);
    }
    iconv_close(cd);
    return true;
}

} // namespace

CodePage::CodePage(int number) : number_(number)
{
    // In the fallback, bytes outside 0x80–0x9F map to themselves and 0x80–0x9F come from
    // kCp1252High. A non-positive number is renamed 1252, but an unknown positive number keeps its
    // own number.
    if (number_ <= 0 || !fillFromIconv(number_, table_)) {
        if (number_ <= 0)
            number_ = 1252;
        for (int b = 0; b < 256; ++b)
            table_[b] = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : static_cast<std::uint32_t>(b);
    }
}

// The search is linear, and both lookup and construction happen under the lock. unique_ptr keeps
// each CodePage at a fixed address, so references already returned stay valid when the vector
// grows.
const CodePage &sharedCodePage(int number)
{
    static std::mutex mutex;
    static std::vector<std::unique_ptr<CodePage>> built;
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto &cp : built)
        if (cp->number() == number)
            return *cp;
    built.push_back(std::make_unique<CodePage>(number));
    return *built.back();
}

std::string CodePage::decode(util::ByteView bytes) const
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Undefined bytes already hold U+FFFD in the table, so each input byte yields exactly one
        // code point.
        std::uint32_t c = table_[bytes.data()[i]];
        if (c < 0x80)
            out += static_cast<char>(c);
        else
            appendUtf8(out, c);
    }
    return out;
}

int CodePage::encode(std::uint32_t codePoint) const
{
    // U+FFFD stands for undefined bytes, so it never maps back to a byte.
    if (codePoint == 0xFFFD)
        return -1;
    // This fast path covers bytes that map to their own value; otherwise the scan returns the
    // lowest byte whose entry matches.
    if (codePoint < 256 && table_[codePoint] == codePoint)
        return static_cast<int>(codePoint);  // most code pages keep ASCII in place
    for (int b = 0; b < 256; ++b)
        if (table_[b] == codePoint)
            return b;
    return -1;
}

// The caller must ensure i < s.size(). A bad lead byte, a truncated sequence or a bad continuation
// byte gives U+FFFD and advances one byte, so decoding resynchronizes. Overlong forms and
// surrogates are accepted, so the generalized surrogates written by putUtf16 come back unchanged.
std::uint32_t nextCodePoint(const std::string &s, std::size_t &i)
{
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    std::uint8_t c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // Bytes 0x80–0xBF as a lead give length 0, and every byte from F0 up counts as length 4.
    int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // 0x7F >> len keeps the lead byte's payload bits. Example C3 A9: 0xC3 & 0x1F = 3, then (3 <<
    // 6) | 0x29 = 0xE9.
    std::uint32_t cp = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        std::uint8_t cc = byte(i + k);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += len;
    return cp;
}

// Lowers ASCII A–Z, Latin-1 0xC0–0xDE except 0xD7, U+0152, U+0160 and U+017D (each +1), and U+0178
// to U+00FF. Other characters pass through unchanged, while invalid UTF-8 becomes U+FFFD. Example:
// U+00C9 becomes U+00E9.
std::string foldCase(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::uint8_t c = static_cast<std::uint8_t>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            ++i;
            continue;
        }
        std::uint32_t cp = nextCodePoint(s, i);
        if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7))
            cp += 0x20;
        else if (cp == 0x152 || cp == 0x160 || cp == 0x17D)
            cp += 1;
        else if (cp == 0x178)
            cp = 0xFF;
        appendUtf8(out, cp);
    }
    return out;
}

} // namespace jet::value
