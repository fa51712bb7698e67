#pragma once

// Text as a Jet 4 file stores it: UTF-8 from the API is turned into UTF-16
// code units; column values may then be written in the "compressed" form
// (FF FE, then one byte per character) when every character fits in a byte.

#include <string>

#include "create/bytes.h"

namespace jet::create {

// Decodes UTF-8. Throws Error(Conversion) on malformed input.
std::u16string utf16FromUtf8(const std::string &s);

// Plain UCS-2 little-endian bytes of `s` (names in table definitions,
// text of system tables).
Buffer ucs2Bytes(const std::u16string &s);

// Bytes of a text or memo value: compressed when `compressible` (the
// column allows it), the value is 3..1024 characters long and every
// character lies in U+0001..U+00FF; plain UCS-2 otherwise.
Buffer textValueBytes(const std::u16string &s, bool compressible);

} // namespace jet::create
