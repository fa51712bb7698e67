#include "create/text_codec.h"

#include "jet/error.h"

namespace jet::create {

std::u16string utf16FromUtf8(const std::string &s)
{
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    auto bad = [] { throw Error(ErrorCode::Conversion, "text is not valid UTF-8"); };
    while (i < s.size()) {
        unsigned char c = s[i];
        char32_t cp;
        int extra;
        if (c < 0x80) { cp = c; extra = 0; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
        else { bad(); }
        if (i + extra >= s.size() && extra > 0) bad();
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80) bad();
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) bad();
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += extra + 1;
    }
    return out;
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
