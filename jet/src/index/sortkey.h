// Text sort keys: the bytes an index holds for a text value.
//
// Jet compares text in an index through a sort key built from per-character
// tables, so that case and accents fold the way the sort order says ("abc"
// and "ABC" get the same key). Two orders are supported, one per file
// version; a column with any other sort order cannot be indexed by us.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace jet::index {

enum class TextOrder {
    Jet4GeneralLegacy,  // Jet 4 "General" sort order, version 0
    Jet3General97,      // Jet 3 "General" (Access 97)
};

// Appends the sort key of `text` (UTF-16 code units; for Jet 3 the Unicode
// values of the code-page characters) to `out`, without the column's flag
// byte. Only the first 255 units count and trailing spaces are ignored.
// A descending column gets the key in inverted form.
void appendTextKey(TextOrder order, std::u16string_view text, bool ascending,
                   std::vector<std::uint8_t> &out);

} // namespace jet::index
