/*
 * Recognises a Jet 3 or Jet 4 database from page 0 and reads its header fields after removing the
 * RC4 mask. headerStream builds the 128-byte key stream once, and maskHeader XORs it over the
 * region starting at 0x18. parseHeader checks the signature and engine byte, unmasks a copy of the
 * page, and reads code page, key, sort order and creation date. It then refuses files that have a
 * password or encoded pages.
 */
#include "page/header.h"

#include <array>
#include <cmath>
#include <cstring>

#include "jet/error.h"
#include "util/bytes.h"

namespace jet::page {

namespace {

constexpr std::size_t kMaskStart = 0x18;

// Both formats mask from 0x18: Jet 3 for 126 bytes, Jet 4 for 128.
std::size_t maskLength(Format f) { return f == Format::Jet3 ? 126 : 128; }

// The RC4 key stream for the fixed header key C7 DA 39 6B.
const std::array<std::uint8_t, 128> &headerStream()
{
    // A function-local static is built on the first call, with thread-safe initialisation, and
    // reused afterwards.
    static const std::array<std::uint8_t, 128> stream = [] {
        const std::uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
        std::uint8_t s[256];
        for (int i = 0; i < 256; ++i)
            s[i] = static_cast<std::uint8_t>(i);
        // RC4 key scheduling with the 4-byte key repeated over the 256 entries.
        for (int i = 0, j = 0; i < 256; ++i) {
            j = (j + s[i] + key[i % 4]) & 0xFF;
            std::swap(s[i], s[j]);
        }
        std::array<std::uint8_t, 128> out{};
        // RC4 output: the first 128 bytes of the stream, enough for either mask length.
        for (int n = 0, i = 0, j = 0; n < 128; ++n) {
            i = (i + 1) & 0xFF;
            j = (j + s[i]) & 0xFF;
            std::swap(s[i], s[j]);
            out[n] = s[(s[i] + s[j]) & 0xFF];
        }
        return out;
    }();
    return stream;
}

} // namespace

void maskHeader(std::uint8_t *page0, std::size_t size, Format f)
{
    const auto &stream = headerStream();
    std::size_t n = maskLength(f);
    // A buffer shorter than the region is masked only as far as it reaches.
    for (std::size_t i = 0; i < n && kMaskStart + i < size; ++i)
        page0[kMaskStart + i] ^= stream[i];
}

Header parseHeader(const std::uint8_t *bytes, std::size_t size)
{
    if (size < 0x20)
        throw Error(ErrorCode::Unsupported, "not an Access database (file too short)");
    // The ACE signature is tested before the Jet one, so an .accdb gets its own message.
    if (std::memcmp(bytes + 4, "Standard ACE DB", 15) == 0)
        throw Error(ErrorCode::Unsupported,
                    "Access 2007 and later databases (.accdb) are not supported");
    if (bytes[0] != 0 || std::memcmp(bytes + 4, "Standard Jet DB", 15) != 0)
        throw Error(ErrorCode::Unsupported, "not an Access database (.mdb)");

    Header h;
    h.engineByte = bytes[0x14];
    if (h.engineByte == 0)
        h.format = Format::Jet3;
    else if (h.engineByte == 1)
        h.format = Format::Jet4;
    else
        throw Error(ErrorCode::Unsupported,
                    "unsupported database version (Access 2007 or later)");
    h.pageSize = pageSizeFor(h.format);
    // The length check waits for the format: Jet 3 needs 2048 bytes, Jet 4 needs 4096.
    if (size < h.pageSize)
        throw Error(ErrorCode::Corrupt, "file is truncated (header page incomplete)");

    // The mask is removed from a copy; the caller's bytes stay as read.
    h.plain.assign(bytes, bytes + h.pageSize);
    maskHeader(h.plain.data(), h.plain.size(), h.format);
    const std::uint8_t *p = h.plain.data();

    h.codePage = util::u16(p + 0x3C);
    h.databaseKey = util::u32(p + 0x3E);
    if (h.format == Format::Jet3) {
        h.sortOrder = util::u16(p + 0x3A);
        for (int i = 0; i < 20; ++i)
            if (p[0x42 + i] != 0)
                h.hasPassword = true;
    } else {
        h.sortOrder = util::u16(p + 0x6E);
        h.creationDate = util::f64(p + 0x72);
        // The password bytes are XORed with the truncated creation date;
        // a file without password holds that pattern (or zeros).
        std::uint8_t pattern[4] = {0, 0, 0, 0};
        double d = h.creationDate;
        // The range check keeps the cast to int32 defined; a NaN, infinite or huge date leaves the
        // pattern at zero.
        if (std::isfinite(d) && d > -2147483648.0 && d < 2147483648.0)
            util::put32(pattern, static_cast<std::uint32_t>(static_cast<std::int32_t>(d)));
        bool rawZero = true, unmaskedZero = true;
        for (int i = 0; i < 40; ++i) {
            std::uint8_t b = p[0x42 + i];
            if (b != 0)
                rawZero = false;
            if ((b ^ pattern[i % 4]) != 0)
                unmaskedZero = false;
        }
        // The 40 password bytes count as "no password" when all are zero or all equal the repeated
        // date pattern; anything else is a password.
        h.hasPassword = !rawZero && !unmaskedZero;
    }
    if (h.hasPassword)
        throw Error(ErrorCode::Encrypted, "the database is protected by a password");
    if (h.databaseKey != 0)
        throw Error(ErrorCode::Encrypted, "the database pages are encoded");
    return h;
}

} // namespace jet::page
