// UTF-8 <-> UTF-16 conversion used by the write side (text values cross the
// public API as UTF-8; Jet 4 stores and sorts UTF-16 code units).
#pragma once

#include <string>
#include <string_view>

namespace jet::convert {

// Decodes UTF-8 into UTF-16 code units. Malformed sequences become U+FFFD;
// the function never fails.
std::u16string utf8ToUtf16(std::string_view s);

// Encodes UTF-16 code units as UTF-8. An unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view s);

// True when `s` is well-formed UTF-8.
bool validUtf8(std::string_view s);

} // namespace jet::convert
