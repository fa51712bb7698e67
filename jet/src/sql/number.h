// The one form a number literal takes in every statement the engine parses:
//   [+|-] digits [. digits] | [+|-] . digits, then optionally e|E [+|-] digits
// and no letter, digit or underscore straight after it.
#pragma once

#include <cctype>
#include <cstddef>
#include <string_view>

namespace jet::sql {

// Where the number literal starting at `pos` ends; `pos` itself when none
// starts there.
inline std::size_t scanNumber(std::string_view s, std::size_t pos)
{
    auto digitAt = [&](std::size_t i) { return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); };
    std::size_t i = pos;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    std::size_t digits = 0;
    for (; digitAt(i); ++i)
        ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; digitAt(i); ++i)
            ++digits;
    if (digits == 0)
        return pos;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < s.size() && (s[e] == '-' || s[e] == '+'))
            ++e;
        if (!digitAt(e))
            return pos;
        for (i = e; digitAt(i); ++i) {}
    }
    if (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isalnum(c) || c == '_' || c == '.' || c >= 0x80)
            return pos;
    }
    return i;
}

} // namespace jet::sql
