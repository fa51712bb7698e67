/*
 * Looks up a character's sort row in the compiled-in Jet 4 or Jet 3 table by binary search on its
 * code point, and pairs it with that row's bytes in the same table's pool.
 */
#include "index/sortkey_tables.h"

#include <algorithm>

namespace jet::index {

#include "sortkeys_Jet4.inc"
#include "sortkeys_Jet3.inc"

namespace {

SortCharacter find(const SortRow *rows, std::size_t count, const std::uint8_t *pool, char16_t c)
{
    const SortRow *end = rows + count;
    // lower_bound needs the rows sorted by cp; a code point with no row gives an empty
    // SortCharacter.
    const SortRow *it = std::lower_bound(rows, end, c,
        [](const SortRow &r, char16_t v) { return r.cp < v; });
    if (it == end || it->cp != c) return {};
    return {it, pool + it->pool};
}

} // namespace

SortCharacter jet4SortCharacter(char16_t c) { return find(kJet4Rows, kJet4Count, kJet4Pool, c); }
SortCharacter jet3SortCharacter(char16_t c) { return find(kJet3Rows, kJet3Count, kJet3Pool, c); }

} // namespace jet::index
