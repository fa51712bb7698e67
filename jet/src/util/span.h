// A read-only view of bytes whose every access is bounds-checked.
//
// Parsing code reads file structures only through ByteView, so a field that
// points outside its page or buffer becomes Error(Corrupt) instead of a read
// out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "jet/error.h"
#include "util/bytes.h"

namespace jet::util {

[[noreturn]] inline void corrupt(const std::string &what)
{
    throw Error(ErrorCode::Corrupt, "corrupt database: " + what);
}

class ByteView {
public:
    ByteView() = default;
    ByteView(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}

    const std::uint8_t *data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    bool has(std::size_t off, std::size_t n) const { return off <= size_ && n <= size_ - off; }
    void need(std::size_t off, std::size_t n, const char *what = "field out of bounds") const
    {
        if (!has(off, n))
            corrupt(what);
    }
    ByteView sub(std::size_t off, std::size_t n) const
    {
        need(off, n);
        return ByteView(data_ + off, n);
    }
    std::uint8_t u8(std::size_t off) const { need(off, 1); return data_[off]; }
    std::uint16_t u16(std::size_t off) const { need(off, 2); return util::u16(data_ + off); }
    std::uint32_t u24(std::size_t off) const { need(off, 3); return util::u24(data_ + off); }
    std::uint32_t u32(std::size_t off) const { need(off, 4); return util::u32(data_ + off); }
    std::int32_t i32(std::size_t off) const { need(off, 4); return util::i32(data_ + off); }

private:
    const std::uint8_t *data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace jet::util
