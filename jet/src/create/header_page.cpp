#include "create/header_page.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace jet::create {
namespace {

constexpr std::size_t kMaskStart = 0x18;
constexpr std::size_t kMaskLength = 128;

std::array<std::uint8_t, kMaskLength> headerMask()
{
    // RC4 key stream of the fixed key C7 DA 39 6B.
    const std::uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    std::uint8_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = std::uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    std::array<std::uint8_t, kMaskLength> out{};
    for (std::size_t n = 0, i = 0, j = 0; n < kMaskLength; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[n] = s[(s[i] + s[j]) & 0xFF];
    }
    return out;
}

} // namespace

void maskHeader(std::uint8_t *page)
{
    static const auto mask = headerMask();
    for (std::size_t i = 0; i < kMaskLength; ++i) page[kMaskStart + i] ^= mask[i];
}

void writeHeaderPage(std::uint8_t *p, double created)
{
    std::fill(p, p + kPageSize, 0);
    p[1] = 0x01;
    std::memcpy(p + 4, "Standard Jet DB", 15);
    p[0x14] = 0x01;  // Jet 4
    // Constant block every Jet file carries after unmasking.
    const std::uint8_t fixed[24] = {0, 1, 0, 0, 1, 1, 0, 0, 2, 0, 0, 0,
                                    3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0};
    std::memcpy(p + 0x18, fixed, sizeof fixed);
    put16(p + 0x3C, 1252);        // code page
    put32(p + 0x3E, 0);           // no page encryption
    // No password: the password field holds the whole days of the creation
    // date, repeated.
    std::uint32_t pattern = std::uint32_t(std::int32_t(created));
    for (int i = 0; i < 10; ++i) put32(p + 0x42 + 4 * i, pattern);
    put32(p + 0x6A, 0x21AA);      // value of every Access 2000 file (meaning unknown)
    put16(p + 0x6E, 0x0409);      // General sort order, version 0 ("legacy")
    std::memcpy(p + 0x72, &created, 8);
    const std::uint8_t tag[8] = {0x54, 0x06, 0x00, 0x00, '4', '.', '0', 0x00};
    std::memcpy(p + 0x98, tag, sizeof tag);
    // Commit area of a closed file.
    std::uint8_t *commit = p + kPageSize - 512;
    commit[0] = 0x01;
    commit[1] = 0x01;
    for (std::size_t i = 2; i < 512; i += 2) {
        commit[i] = 0x00;
        commit[i + 1] = 0x01;
    }
    maskHeader(p);
}

void writeGlobalMap(PageImage &image)
{
    // Room on page 1 for both rows: 4082 bytes minus two slots and the
    // 69-byte second row.
    constexpr std::size_t kMaxBitmap = kPageSize - 14 - 4 - 69 - 5;
    constexpr std::uint32_t kBitmapPageBits = (kPageSize - 4) * 8;
    Buffer row;
    if (image.pageCount() + 64 <= kMaxBitmap * 8) {
        // Inline, as Access makes it: a set bit is a free page; every page
        // of the file is in use, those past its end are free.
        const std::uint32_t count = image.pageCount();
        std::size_t bytes = std::max<std::size_t>(128, (count + 7) / 8 + 64);
        bytes = std::min(bytes, kMaxBitmap);
        row.assign(5 + bytes, 0);
        for (std::size_t bit = count; bit < bytes * 8; ++bit) row[5 + bit / 8] |= std::uint8_t(1 << (bit % 8));
    } else {
        // Too many pages for an inline map: a reference map whose bitmap
        // pages cover the whole file with every bit clear (no page free).
        // Pages appended later stay "in use" for every program.
        row.assign(1 + 4 * 17, 0);
        row[0] = 0x01;
        for (std::uint32_t i = 0; i < 17 && i * kBitmapPageBits < image.pageCount() + 1; ++i) {
            const std::uint32_t n = image.allocate();
            std::uint8_t *b = image.page(n);
            b[0] = 0x05;
            b[1] = 0x01;
            put32(&row[1 + 4 * i], n);
        }
    }
    std::uint8_t *p = image.page(1);
    std::fill(p, p + kPageSize, 0);
    p[0] = 0x01;
    p[1] = 0x01;
    put16(p + 2, std::uint16_t(kPageSize - 14));
    put32(p + 4, 1);
    image.addRow(1, row);
    image.addRow(1, Buffer(69, 0));
}

} // namespace jet::create
