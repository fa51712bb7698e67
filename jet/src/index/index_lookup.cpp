/*
 * Turns a text equality in a filter into an index search. candidatesFor tries each text-compare
 * equality term in turn. lookupText encodes the text as a key prefix in the column's sort order
 * and searches a usable index through findByKeyPrefix.
 */
#include "index/index_lookup.h"

#include <algorithm>

#include "index/btree_reader.h"
#include "index/key_encoder.h"

namespace jet::index {

namespace {

// The text order of a column when our sort-key tables cover it.
bool textOrderOf(const catalog::ColumnDef &c, Format f, TextOrder &order)
{
    // Only columns with this one sort order value get an index search; the file format then picks
    // the key table.
    if (c.sortOrder != 0x0409)
        return false;
    order = f == Format::Jet3 ? TextOrder::Jet3General97 : TextOrder::Jet4GeneralLegacy;
    return true;
}

} // namespace

std::optional<std::vector<Bookmark>> lookupText(page::Pager &pager, const catalog::TableDef &def,
                                                int column, const std::string &text)
{
    const catalog::ColumnDef &c = def.columns[column];
    if (c.column.type != ColumnType::Text)
        return std::nullopt;
    KeyColumn kc;
    kc.type = c.column.type;
    if (!textOrderOf(c, pager.format(), kc.order))
        return std::nullopt;
    // Only the first index that leads with this column and has a root page is searched; its
    // direction decides how the key is encoded.
    for (const auto &ri : def.realIndexes) {
        if (ri.keys.empty() || ri.keys[0].columnNumber != c.column.number || ri.firstPage == 0)
            continue;
        kc.ascending = ri.keys[0].ascending;
        std::vector<std::uint8_t> key;
        appendKeyPart(kc, Value(text), key);
        auto rows = findByKeyPrefix(pager, ri.firstPage, key);
        // After sorting and removing duplicates, each bookmark appears once, in Bookmark order,
        // whatever order the leaves held them in.
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        return rows;
    }
    return std::nullopt;
}

std::optional<std::vector<Bookmark>> candidatesFor(page::Pager &pager, const catalog::TableDef &def,
                                                   const sql::Filter &filter, const value::CodePage &)
{
    for (const auto &t : filter.terms()) {
        if (t.kind != sql::Condition::Kind::Equals || !t.textCompare)
            continue;
        // A lookup that throws one of the three listed error codes moves on to the next term; any
        // other error propagates.
        try {
            auto rows = lookupText(pager, def, t.column, t.text);
            if (rows)
                return rows;
        } catch (const Error &e) {
            // A damaged or unreadable index: the table scan still answers.
            if (e.code() != ErrorCode::Corrupt && e.code() != ErrorCode::Conversion &&
                e.code() != ErrorCode::IndexUnsupported)
                throw;
        }
    }
    return std::nullopt;
}

} // namespace jet::index
