// Compiled-in character tables behind the text sort keys (generated at build
// time from jet/data/text-sortkeys-*.tsv).
#pragma once

#include <cstddef>
#include <cstdint>

namespace jet::index {

enum class SortKind : std::uint8_t {
    Ignored = 0, Simple = 1, Intl = 2, Unprint = 3, UnprintExt = 4, IntlExt = 5, Significant = 6,
};

struct SortRow {
    std::uint16_t cp;
    std::uint8_t kind;
    std::uint8_t inlineLen, extraLen, unprintLen;
    std::uint8_t modifier;  // UnprintExt: value added to the last extra byte
    std::uint8_t crazy;     // IntlExt: 2 or 3
    std::uint32_t pool;     // inline, extra and unprint bytes follow one another here
};

// A character's row, or nullptr when the character is ignored.
struct SortCharacter {
    const SortRow *row = nullptr;
    const std::uint8_t *bytes = nullptr;  // pool bytes of the row
};

SortCharacter jet4SortCharacter(char16_t c);
SortCharacter jet3SortCharacter(char16_t c);

} // namespace jet::index
