// Little- and big-endian loads and stores on byte buffers.
// Callers check bounds first; these helpers never do.
#pragma once

#include <cstdint>
#include <cstring>

namespace jet::util {

// Little-endian, first byte lowest: bytes 34 12 give 0x1234.
inline std::uint16_t u16(const std::uint8_t *p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is widened to 32 bits before it is shifted, so the shift stays within unsigned
// arithmetic.
inline std::uint32_t u24(const std::uint8_t *p) { return p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16); }
inline std::uint32_t u32(const std::uint8_t *p)
{
    // p[3] is cast first because a shift by 24 in int would overflow for bytes of 0x80 and above.
    return p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
           (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t u64(const std::uint8_t *p)
{
    // The low word comes first; the high word is widened to 64 bits before the shift.
    return u32(p) | (static_cast<std::uint64_t>(u32(p + 4)) << 32);
}
// The signed forms reinterpret the unsigned pattern; bytes FF FF give -1.
inline std::int16_t i16(const std::uint8_t *p) { return static_cast<std::int16_t>(u16(p)); }
inline std::int32_t i32(const std::uint8_t *p) { return static_cast<std::int32_t>(u32(p)); }
inline std::int64_t i64(const std::uint8_t *p) { return static_cast<std::int64_t>(u64(p)); }
// memcpy moves the bit pattern into the float without casting pointers.
inline float f32(const std::uint8_t *p)
{
    std::uint32_t v = u32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
inline double f64(const std::uint8_t *p)
{
    std::uint64_t v = u64(p);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}
// Big-endian, first byte highest: 01 02 03 gives 0x010203.
inline std::uint32_t be24(const std::uint8_t *p)
{
    return (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
}
inline std::uint32_t be32(const std::uint8_t *p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Stores the low byte first, the reverse of u16.
inline void put16(std::uint8_t *p, std::uint16_t v) { p[0] = v & 0xFF; p[1] = v >> 8; }
inline void put32(std::uint8_t *p, std::uint32_t v)
{
    p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = v >> 24;
}
inline void put64(std::uint8_t *p, std::uint64_t v)
{
    put32(p, static_cast<std::uint32_t>(v));
    put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

} // namespace jet::util
