// Page 0: the database header.
//
// Part of page 0 is obscured by a fixed RC4 stream; parseHeader removes it
// and reads the fields the engine needs. The masking is its own inverse, so
// maskHeader both hides and reveals the region (the writer uses it when it
// changes a header field).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jet/schema.h"

namespace jet::page {

struct Header {
    Format format = Format::Jet4;
    std::uint8_t engineByte = 0;     // byte 0x14: 0 Jet 3, 1 Jet 4, 2+ Access 2007 and later
    std::uint32_t pageSize = 4096;
    int codePage = 1252;
    std::uint16_t sortOrder = 0x0409;
    std::uint32_t databaseKey = 0;   // non-zero: pages are encoded
    bool hasPassword = false;
    double creationDate = 0;         // Jet 4 only
    std::vector<std::uint8_t> plain; // the whole page 0 with the mask removed
};

// The code page of the file's single-byte text: Jet 3 text is in the
// header's code page; Jet 4 text is UCS-2 and has none (1252 stands in).
inline int textCodePage(const Header &h) { return h.format == Format::Jet3 ? h.codePage : 1252; }

// Page size for a format.
constexpr std::uint32_t pageSizeFor(Format f) { return f == Format::Jet3 ? 2048 : 4096; }

// Toggles the RC4 mask over the header region of a page-0 image.
// Needs at least 0x98 bytes.
void maskHeader(std::uint8_t *page0, std::size_t size, Format f);

// Reads the header from the first bytes of a file (at least 2048 for Jet 3,
// 4096 for Jet 4; fewer bytes are a truncated file). Throws:
//   Unsupported  not a Jet file, an .accdb (Access 2007+), another engine
//   Encrypted    database password set, or encoded pages
//   Corrupt      a header that contradicts itself
Header parseHeader(const std::uint8_t *bytes, std::size_t size);

} // namespace jet::page
