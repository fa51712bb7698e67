#pragma once

// Little helpers to put and get integers in page buffers. Pages are
// little-endian except index keys and index row pointers (big-endian).

#include <cstdint>
#include <cstring>
#include <vector>

namespace jet::create {

using Buffer = std::vector<std::uint8_t>;

inline void put16(std::uint8_t *p, std::uint16_t v) { p[0] = v & 0xFF; p[1] = v >> 8; }
inline void put32(std::uint8_t *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF;
}
inline std::uint16_t get16(const std::uint8_t *p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t get32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

inline void append8(Buffer &b, std::uint8_t v) { b.push_back(v); }
inline void append16(Buffer &b, std::uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); }
inline void append32(Buffer &b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
inline void appendBytes(Buffer &b, const void *p, std::size_t n)
{
    auto *c = static_cast<const std::uint8_t *>(p);
    b.insert(b.end(), c, c + n);
}

// A row pointer: row number in the low byte, page number above it.
inline std::uint32_t rowPointer(std::uint32_t page, std::uint8_t row) { return (page << 8) | row; }

} // namespace jet::create
