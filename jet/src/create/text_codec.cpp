/*
 * Converts UTF-8 text to UTF-16 code units and then to stored bytes. Each unit becomes two bytes,
 * unless a short Latin-1 value is compressed behind an FF FE marker.
 */
#include "create/text_codec.h"

#include "convert/utf16.h"
#include "jet/error.h"

namespace jet::create {

std::u16string utf16FromUtf8(const std::string &s)
{
    if (!convert::validUtf8(s)) throw Error(ErrorCode::Conversion, "text is not valid UTF-8");
    return convert::utf8ToUtf16(s);
}

Buffer ucs2Bytes(const std::u16string &s)
{
    Buffer b;
    b.reserve(s.size() * 2);
    for (char16_t c : s) append16(b, c);
    return b;
}

Buffer textValueBytes(const std::u16string &s, bool compressible)
{
    // Example: u"abc" with compressible set gives FF FE 61 62 63. Two characters, or any U+0000 or
    // U+0100, keeps plain UCS-2.
    bool compress = compressible && s.size() > 2 && s.size() <= 1024;
    for (std::size_t i = 0; compress && i < s.size(); ++i)
        compress = s[i] >= 0x01 && s[i] <= 0xFF;
    if (!compress) return ucs2Bytes(s);
    Buffer b;
    b.reserve(s.size() + 2);
    b.push_back(0xFF);
    b.push_back(0xFE);
    for (char16_t c : s) b.push_back(std::uint8_t(c));
    return b;
}

} // namespace jet::create
