// Text stored in a database, turned into UTF-8.
//
// Jet 4 text is UCS-2 little-endian, optionally "compressed" (a value that
// starts with FF FE holds runs of one-byte Latin-1 characters and of UCS-2
// pairs, switched by single 00 bytes). Jet 3 text is in the database code
// page. An unpaired UTF-16 surrogate is kept as its three-byte generalized
// UTF-8 form (ED A0..BF xx) so that nothing is lost; the JSON writer turns it
// into a \udxxx escape.
#pragma once

#include <cstdint>
#include <string>

#include "util/span.h"

namespace jet::value {

void appendUtf8(std::string &out, std::uint32_t codePoint);

// UCS-2 LE bytes (an odd trailing byte is ignored).
std::string decodeUcs2(util::ByteView bytes);
// A Jet 4 text or memo value: compressed when it starts with FF FE.
std::string decodeJet4Text(util::ByteView bytes);

// A single-byte code page (Jet 3 text). Bytes the code page leaves undefined
// become U+FFFD. Code pages the system does not know are read as
// Windows-1252.
class CodePage {
public:
    explicit CodePage(int number = 1252);
    int number() const { return number_; }
    std::string decode(util::ByteView bytes) const;
    // Inverse for one character; -1 when the code page cannot hold it.
    int encode(std::uint32_t codePoint) const;

private:
    int number_;
    std::uint32_t table_[256];
};

// The code page `number`, built once per process and shared (building one
// asks the system's converter about every byte).
const CodePage &sharedCodePage(int number);

// Decodes one UTF-8 (or generalized UTF-8) code point at s[i], advancing i.
// Invalid bytes give U+FFFD.
std::uint32_t nextCodePoint(const std::string &s, std::size_t &i);

// Case folding used for names and for Access text equality: ASCII and
// Latin-1 letters, plus a few Latin Extended letters French needs (Œ, Ÿ).
std::string foldCase(const std::string &utf8);

} // namespace jet::value
