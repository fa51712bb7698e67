/*
 * Carries out inserts, updates and deletes on user tables. Each public Writer method passes a
 * lambda to run(). run() either uses the open batch Transaction, or takes the write lock, makes a
 * fresh Transaction, commits it through the journal and unlocks. Inside, an operation rereads the
 * table definition, checks the table and the values, and encodes every column before any page is
 * edited. It then places or rewrites the row and keeps long values, index entries and the TDEF
 * counters (row count, last autonumber, unique-entry counts) in step. Checks come before edits,
 * which is why run() can treat their error codes as refusals that leave a batch usable.
 */
#include "write/writer.h"

#include <algorithm>
#include <random>

#include "convert/text_to_value.h"
#include "convert/utf16.h"
#include "index/index_writer.h"
#include "index/key_encoder.h"
#include "jet/error.h"
#include "value/text.h"
#include "journal/journal.h"
#include "journal/locking.h"
#include "util/bytes.h"
#include "util/span.h"
#include "write/data_page.h"
#include "write/long_value.h"
#include "write/usage_map.h"

namespace jet::write {

namespace {

// ---- table checks -------------------------------------------------------

std::optional<std::string> whyUnwritable(Transaction &tx, const CatalogEntry &e, const TableDef &t)
{
    // Returns a reason, or nullopt when the engine can write the table. The checks are: not a
    // system table; each index has its root page in the file on an index page; each key column
    // type is supported; text keys use the General sort order with, on Jet 4, sort version 0; and
    // no column has one of the refused types.
    if (e.system) return "system tables are not written by this engine";
    const auto &hdr = tx.layout();
    for (const auto &ix : t.indexes) {
        const std::string name = ix.names.empty() ? "?" : ix.names.front();
        // The root is checked against the page count before tx.page(), so a bad root yields a
        // reason instead of a Corrupt error.
        if (ix.rootPage == 0 || ix.rootPage >= tx.pageCount()) return "index " + name + " has no root page";
        const auto &root = tx.page(ix.rootPage);
        if (root[0] != 0x03 && root[0] != 0x04) return "index " + name + " is not stored in index pages";
        for (const auto &k : ix.keys) {
            // position() cannot return -1 here, because readTableDef refuses indexes on missing
            // columns.
            const ColumnDef &c = t.columns[static_cast<std::size_t>(t.position(k.column))];
            if (!index::keyTypeSupported(c.type)) return "index " + name + " is on a column type the engine cannot index";
            if (c.type == ColumnType::Text || c.type == ColumnType::Memo) {
                const bool general = c.sortOrder == 0x0409 || c.sortOrder == 0;
                if (!general || (!hdr.jet3() && c.sortVersion != 0))
                    return "index " + name + " uses a text sort order the engine does not know";
            }
        }
    }
    for (const auto &c : t.columns)
        if (c.type == ColumnType::Complex || c.type == ColumnType::ExtDateTime || static_cast<int>(c.type) == 0x11)
            return "column " + c.name + " has a type the engine cannot write";
    return std::nullopt;
}

void requireWritable(Transaction &tx, const CatalogEntry &e, const TableDef &t)
{
    // System tables are reported as Unsupported. Every other reason, including a column type, is
    // reported as IndexUnsupported.
    if (auto why = whyUnwritable(tx, e, t))
        throw Error(e.system ? ErrorCode::Unsupported : ErrorCode::IndexUnsupported,
                    "cannot write to table " + e.name + ": " + *why);
}

// ---- values -------------------------------------------------------------

std::string trimmed(const std::string &s)
{
    // Only spaces and tabs are trimmed.
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

Column publicColumn(const ColumnDef &c)
{
    // Copies the ColumnDef fields into the public Column form that convert::textToValue takes.
    Column pc;
    pc.name = c.name;
    pc.type = c.type;
    pc.number = c.number;
    pc.length = c.length;
    pc.flags = c.flags;
    pc.precision = c.precision;
    pc.scale = c.scale;
    return pc;
}

// The value of a literal default expression; nullopt for anything else
// (a function such as Now(), an expression).
std::optional<Value> literalDefault(const ColumnDef &c, const std::string &expr0, Format f)
{
    // A leading '=' is stripped, so "=5" and "5" give the same value.
    std::string expr = trimmed(expr0);
    if (!expr.empty() && expr[0] == '=') expr = trimmed(expr.substr(1));
    if (expr.empty()) return std::nullopt;
    const Column pc = publicColumn(c);
    try {
        // Quoted literal: a doubled quote stands for one quote character. A lone inner quote means
        // two joined literals, an expression, so it yields nullopt.
        if (expr.size() >= 2 && (expr[0] == '"' || expr[0] == '\'') && expr.back() == expr[0]) {
            std::string s;
            for (std::size_t i = 1; i + 1 < expr.size(); ++i) {
                // Example: "a""b" (six characters) keeps 'a', skips one of the two inner quotes,
                // and gives a"b.
                if (expr[i] == expr[0] && i + 2 < expr.size() && expr[i + 1] == expr[0]) ++i;
                else if (expr[i] == expr[0]) return std::nullopt;  // two literals joined: an expression
                s += expr[i];
            }
            return convert::textToValue(pc, s, {}, f);
        }
        if (expr.size() >= 2 && expr[0] == '#' && expr.back() == '#') {
            // #...# literals are dates and are parsed month first, whatever the writer's own
            // conversion settings are.
            TextConversion us;
            us.dayFirst = false;  // expressions write dates month first
            return convert::textToValue(pc, expr.substr(1, expr.size() - 2), us, f);
        }
        const std::string l = lowerAscii(expr);
        if (l == "yes" || l == "true" || l == "on" || l == "no" || l == "false" || l == "off") {
            const bool b = l == "yes" || l == "true" || l == "on";
            if (c.type == ColumnType::Boolean) return b;
            // On a non-Boolean column, yes/no words become -1 or 0 and are converted to the
            // column's type.
            return convert::textToValue(pc, b ? "-1" : "0", {}, f);
        }
        bool number = true, digit = false;
        for (std::size_t i = 0; i < expr.size(); ++i) {
            const char ch = expr[i];
            if (ch >= '0' && ch <= '9') digit = true;
            else if (!((ch == '-' || ch == '+') && i == 0) && ch != '.') number = false;
        }
        if (number && digit) {
            // Bare numbers are not used as defaults for Text or Memo columns.
            if (c.type == ColumnType::Text || c.type == ColumnType::Memo) return std::nullopt;
            return convert::textToValue(pc, expr, {}, f);
        }
    } catch (const Error &) {
        // A literal that does not convert to the column's type is dropped, leaving the column
        // unset instead of failing the insert.
        return std::nullopt;
    }
    return std::nullopt;
}

bool isEmptyText(const Value &v)
{
    // True only for an empty string; a null value is not empty text.
    auto *s = std::get_if<std::string>(&v);
    return s && s->empty();
}

void checkTextLength(const Layout &l, const ColumnDef &c, const Value &v)
{
    auto *s = std::get_if<std::string>(&v);
    if (!s || c.type != ColumnType::Text) return;
    // Length is counted in UTF-16 units, so a character outside the BMP counts as 2.
    const std::size_t units = convert::utf8ToUtf16(*s).size();
    // Jet 4 stores text length in bytes, so the limit is halved. A length of 0 means no limit. For
    // example, Jet 4 length 100 allows 50 units, and 51 throws TooLong.
    const std::size_t max = l.jet3() ? c.length : c.length / 2u;
    if (max && units > max)
        throw Error(ErrorCode::TooLong, "text longer than " + std::to_string(max) + " characters for column " + c.name);
}

index::KeyColumn keyColumn(const Layout &l, const ColumnDef &c, bool ascending)
{
    index::KeyColumn k;
    k.type = c.type;
    k.ascending = ascending;
    // The text order depends only on the format, which matches whyUnwritable accepting only the
    // General sort order.
    k.order = l.jet3() ? index::TextOrder::Jet3General97 : index::TextOrder::Jet4GeneralLegacy;
    k.scale = c.scale;
    return k;
}

struct IndexKey {
    // `skip` means the row gets no entry in this index; `allNull` means every key column is null.
    bool skip = false;     // no entry (ignore-nulls index, all key columns null)
    bool allNull = false;
    std::vector<std::uint8_t> key;
};

IndexKey keyFor(const Layout &l, const TableDef &t, const RealIndexDef &ix, const std::vector<Value> &row)
{
    IndexKey k;
    k.allNull = true;
    for (const auto &kc : ix.keys) {
        const std::size_t pos = static_cast<std::size_t>(t.position(kc.column));
        const ColumnDef &c = t.columns[pos];
        // Booleans always hold a value, so they never count as null.
        const bool null = c.type != ColumnType::Boolean && isNull(row[pos]);
        k.allNull = k.allNull && null;
        // The key is built even when it will be skipped; callers compare old and new keys byte for
        // byte.
        index::appendKeyPart(keyColumn(l, c, kc.ascending), row[pos], k.key);
    }
    k.skip = k.allNull && ix.ignoreNulls();
    return k;
}

std::string indexName(const RealIndexDef &ix) { return ix.names.empty() ? "?" : ix.names.front(); }

void checkIndexRules(Transaction &tx, const TableDef &t, const RealIndexDef &ix, const IndexKey &k,
                     const std::vector<Value> &row)
{
    // Required indexes (by flag or as primary key) need every non-Boolean key column non-null.
    if (ix.required()) {
        for (const auto &kc : ix.keys) {
            const std::size_t pos = static_cast<std::size_t>(t.position(kc.column));
            if (t.columns[pos].type != ColumnType::Boolean && isNull(row[pos]))
                throw Error(ErrorCode::Required, "column " + t.columns[pos].name + " needs a value (index " +
                                                     indexName(ix) + ")");
        }
    }
    // All-null keys are exempt from the uniqueness check. With a unique index on (A, B), both null
    // is never a duplicate, but A null with B set is checked. The lookup sees this transaction's
    // own earlier edits.
    if (ix.unique() && !k.allNull && index::IndexWriter(tx, t, ix).containsKey(k.key))
        throw Error(ErrorCode::DuplicateKey, "the value is already in unique index " + indexName(ix));
}

// ---- rows ---------------------------------------------------------------

Raw encodeScalar(const Layout &l, const value::CodePage &cp, const ColumnDef &c, const Value &v)
{
    // Text needs a string value. Other value kinds throw Conversion before anything is written.
    if (c.type == ColumnType::Text) {
        auto *s = std::get_if<std::string>(&v);
        if (!s) throw Error(ErrorCode::Conversion, "value does not suit column " + c.name);
        Raw r = encodeText(l, cp, c, *s);
        if (c.fixed()) {
            // Fixed text (rare): plain characters, zero padded to the length.
            // All zeros would read back as U+0000 characters, and other
            // readers refuse such a row: an empty value has no fixed form.
            if (s->empty())
                throw Error(ErrorCode::ZeroLength, "column " + c.name + " has a fixed length and cannot hold empty text");
            // Jet 4 fixed text is rebuilt as plain little-endian UTF-16 units instead of
            // encodeText's bytes, then zero-padded to the column length.
            if (!l.jet3()) {
                r.clear();
                for (char16_t u : convert::utf8ToUtf16(*s)) {
                    r.push_back(static_cast<std::uint8_t>(u));
                    r.push_back(static_cast<std::uint8_t>(u >> 8));
                }
            }
            r.resize(c.length, 0);
        }
        return r;
    }
    if (c.type == ColumnType::Binary) {
        auto *b = std::get_if<Bytes>(&v);
        if (!b) throw Error(ErrorCode::Conversion, "value does not suit column " + c.name);
        // Binary length is in bytes; 0 means no limit.
        if (c.length && b->size() > c.length) throw Error(ErrorCode::TooLong, "value too long for column " + c.name);
        return *b;
    }
    // Every other type goes to encodeFixed.
    return encodeFixed(c, v);
}

Raw longData(const Layout &l, const value::CodePage &cp, const ColumnDef &c, const Value &v)
{
    // Returns the full data of a Memo or OLE value. buildWithLongValues decides whether it goes
    // inline or onto long-value pages.
    if (c.type == ColumnType::Memo) {
        auto *s = std::get_if<std::string>(&v);
        if (!s) throw Error(ErrorCode::Conversion, "value does not suit column " + c.name);
        return encodeText(l, cp, c, *s);
    }
    auto *b = std::get_if<Bytes>(&v);
    if (!b) throw Error(ErrorCode::Conversion, "value does not suit column " + c.name);
    return *b;
}

// Builds the row, storing long values inline when the row stays short
// enough and on long-value pages otherwise.
Raw buildWithLongValues(Transaction &tx, const TableDef &t, RawRow &raw,
                        const std::vector<std::pair<std::size_t, Raw>> &longs)
{
    // The probe gives every long column a 12-byte header, the row's smallest form. This lets an
    // oversized row be refused with TooLong before any long-value page is allocated.
    const Layout &l = tx.layout();
    {
        // The smallest this row can be (every long value out of line): refuse
        // before any long-value page is touched.
        RawRow probe = raw;
        for (const auto &[pos, data] : longs) probe.bytes[pos].assign(12, 0);
        if (buildRow(l, t, probe).size() > l.maxRowSize)
            throw Error(ErrorCode::TooLong, "the record is too large");
    }
    // Values of 64 bytes or less are tried inline first; larger ones always go out of line.
    for (const auto &[pos, data] : longs)
        if (data.size() <= 64) raw.bytes[pos] = storeLongValue(tx, t.columns[pos], data, true);
    for (const auto &[pos, data] : longs)
        if (data.size() > 64) raw.bytes[pos] = storeLongValue(tx, t.columns[pos], data, false);
    Raw row = buildRow(l, t, raw);
    // If the inline values make the row too long, the non-empty ones are stored again out of line.
    // Empty values always stay inline.
    if (row.size() > l.maxRowSize) {
        for (const auto &[pos, data] : longs)
            if (data.size() <= 64 && !data.empty()) raw.bytes[pos] = storeLongValue(tx, t.columns[pos], data, false);
        row = buildRow(l, t, raw);
    }
    // The probe proved that the out-of-line form fits, so failing here is an internal error, not a
    // refusal.
    if (row.size() > l.maxRowSize)
        throw Error(ErrorCode::Internal, "the record is too large");
    return row;
}

// A page of the table with room for `length` bytes, or a new one.
std::uint32_t pageForRow(Transaction &tx, const TableDef &t, std::size_t length)
{
    const Layout &l = tx.layout();
    // Looks at no more than the three highest pages listed as having free space.
    if (t.freeMap.page) {
        // The last three pages with free space, highest first.
        for (std::uint32_t pg : lastUsagePages(tx, t.freeMap, 3)) {
            if (pg >= tx.pageCount()) continue;
            const auto &p = tx.page(pg);
            // Skips pages past the file end, pages that are not data pages, and pages whose bytes
            // 4..7 name another table's definition.
            if (p[0] != 0x01 || util::u32(p.data() + 4) != t.tdefPage) continue;
            if (rowFits(l, p, length)) return pg;
            // A page too full for this row is removed from the free map, so later inserts do not
            // probe it again.
            usageMapRemove(tx, t.freeMap, pg);  // full for rows like this one
        }
    }
    // Without a usable page, a fresh data page is added to the table's owned map and, when the
    // table has one, to its free map.
    const std::uint32_t n = tx.allocate();
    initDataPage(l, tx.edit(n), t.tdefPage);
    usageMapAdd(tx, t.ownedMap, n);
    if (t.freeMap.page) usageMapAdd(tx, t.freeMap, n);
    return n;
}

RowId placeRow(Transaction &tx, const TableDef &t, const Raw &row, std::uint16_t flags)
{
    const std::uint32_t pg = pageForRow(tx, t, row.size());
    const std::uint32_t slot = addRow(tx.layout(), tx.edit(pg), row.data(), row.size(), flags);
    // RowId holds the slot in 8 bits, so the slot is narrowed.
    return {pg, static_cast<std::uint8_t>(slot)};
}

std::vector<Value> decodeAll(Transaction &tx, const TableDef &t, const RawRow &raw)
{
    std::vector<Value> out;
    out.reserve(t.columns.size());
    // One value per column, in column-position order; long values are read through tx.
    for (std::size_t i = 0; i < t.columns.size(); ++i) out.push_back(decodeValue(tx, t.columns[i], raw.present[i], raw.bytes[i]));
    return out;
}

std::size_t positionOf(const TableDef &t, const std::string &name)
{
    const ColumnDef *c = t.column(name);
    if (!c) throw Error(ErrorCode::NoSuchColumn, "no such column: " + name);
    // Name lookup folds case; an unknown name throws NoSuchColumn.
    return static_cast<std::size_t>(t.position(c->number));
}

const ColumnProps *propsOf(const CatalogEntry &e, const ColumnDef &c)
{
    // Column properties are keyed by the folded column name.
    auto it = e.props.find(value::foldCase(c.name));
    return it == e.props.end() ? nullptr : &it->second;
}

void checkColumnRules(const Layout &l, const CatalogEntry &e, const ColumnDef &c, const Value &v)
{
    const ColumnProps *p = propsOf(e, c);
    // Required applies only when the property exists and is true; Booleans are never null.
    if (c.type != ColumnType::Boolean && isNull(v) && p && p->required.value_or(false))
        throw Error(ErrorCode::Required, "column " + c.name + " needs a value");
    // Empty text is refused only when allowZeroLength is present and explicitly false.
    if ((c.type == ColumnType::Text || c.type == ColumnType::Memo) && isEmptyText(v) && p &&
        p->allowZeroLength.has_value() && !*p->allowZeroLength)
        throw Error(ErrorCode::ZeroLength, "column " + c.name + " does not allow empty text");
    checkTextLength(l, c, v);
}

std::string randomGuid()
{
    // The generator is seeded once per process from random_device.
    static std::random_device rd;
    static std::mt19937_64 gen(rd());
    static const char *hex = "0123456789ABCDEF";
    std::string s = "{";
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) s += '-';
        int d = static_cast<int>(gen() & 15);
        // Digit 12 is fixed to 4 and digit 16 to 8..B, the version-4 and variant positions of a
        // random UUID.
        if (i == 12) d = 4;
        if (i == 16) d = 8 | (d & 3);
        s += hex[d];
    }
    return s + "}";
}

// ---- the three operations -------------------------------------------------

RowId insertRow(Transaction &tx, const CatalogEntry &e, TableDef &t, const ValueMap &values)
{
    // The row is completed and checked, and all indexes are checked, before any page is edited.
    // Only then is the row stored, index entries added and counters written.
    requireWritable(tx, e, t);
    const Layout &l = tx.layout();
    const std::size_t n = t.columns.size();
    std::vector<Value> row(n);
    std::vector<bool> given(n, false);
    for (const auto &[name, v] : values) {
        const std::size_t pos = positionOf(t, name);
        row[pos] = v;
        given[pos] = true;
    }
    // The autonumber is tracked locally and written to t and the TDEF only after the row is
    // placed. For example, with last 41: no value gives 42, a given 100 raises last to 100, and a
    // given 7 leaves it at 41.
    std::uint32_t lastAuto = t.lastAutoNumber;
    for (std::size_t i = 0; i < n; ++i) {
        const ColumnDef &c = t.columns[i];
        if (c.longAuto()) {
            if (!given[i] || isNull(row[i])) {
                // The check keeps the counter within positive signed 32-bit values.
                if (lastAuto >= 0x7FFFFFFFu) throw Error(ErrorCode::Conversion, "autonumber exhausted in " + c.name);
                row[i] = static_cast<std::int64_t>(++lastAuto);
            } else if (auto *x = std::get_if<std::int64_t>(&row[i]); x && *x > static_cast<std::int64_t>(lastAuto)) {
                lastAuto = static_cast<std::uint32_t>(*x);
            }
            continue;
        }
        if (c.guidAuto() && (!given[i] || isNull(row[i]))) {
            row[i] = Guid{randomGuid()};
            continue;
        }
        // Defaults apply only to columns not named in `values`; an explicit null stays null.
        if (!given[i]) {
            const ColumnProps *p = propsOf(e, c);
            if (p && p->defaultValue)
                if (auto d = literalDefault(c, *p->defaultValue, l.format)) row[i] = *d;
        }
        // A Boolean's value is stored as its null-mask bit, so null becomes false.
        if (c.type == ColumnType::Boolean && isNull(row[i])) row[i] = false;
    }
    for (std::size_t i = 0; i < n; ++i) checkColumnRules(l, e, t.columns[i], row[i]);

    std::vector<IndexKey> keys;
    // Keys are computed once here and reused when the entries are inserted below.
    for (const auto &ix : t.indexes) {
        keys.push_back(keyFor(l, t, ix, row));
        checkIndexRules(tx, t, ix, keys.back(), row);
    }

    // Encode everything before touching a page.
    RawRow raw;
    raw.present.assign(n, false);
    raw.bytes.assign(n, {});
    std::vector<std::pair<std::size_t, Raw>> longs;
    for (std::size_t i = 0; i < n; ++i) {
        const ColumnDef &c = t.columns[i];
        if (c.type == ColumnType::Boolean) {
            raw.present[i] = std::get<bool>(row[i]);
            continue;
        }
        if (isNull(row[i])) continue;
        raw.present[i] = true;
        // Long values are gathered with their positions for buildWithLongValues; their raw bytes
        // are filled in there.
        if (c.isLong()) longs.emplace_back(i, longData(l, tx.codePage(), c, row[i]));
        else raw.bytes[i] = encodeScalar(l, tx.codePage(), c, row[i]);
    }
    const Raw bytes = buildWithLongValues(tx, t, raw, longs);
    const RowId at = placeRow(tx, t, bytes, 0);

    for (std::size_t k = 0; k < t.indexes.size(); ++k) {
        if (keys[k].skip) continue;
        auto &ix = t.indexes[k];
        index::IndexWriter w(tx, t, ix);
        // `fresh` means no entry had this key yet, so the unique-entry count rises by one. Both
        // t.buffer and the TDEF page get the new count, so a later read of the buffer sees it.
        const bool fresh = !w.containsKey(keys[k].key);
        w.insert({keys[k].key, at.page, at.row, 0});
        if (fresh) {
            const std::uint32_t count = util::u32(t.buffer.data() + ix.uniqueCountAt) + 1;
            util::put32(t.buffer.data() + ix.uniqueCountAt, count);
            putTdefCounter(tx, t, ix.uniqueCountAt, count);
        }
    }
    t.rowCount += 1;
    // The row count is written on every insert.
    putTdefCounter(tx, t, t.rowCountAt, t.rowCount);
    if (lastAuto != t.lastAutoNumber) {
        t.lastAutoNumber = lastAuto;
        putTdefCounter(tx, t, t.autoNumberAt, lastAuto);
    }
    return at;
}

struct Located {
    // `header` is the bookmark's slot; `body` is where the row bytes live, which is the same slot
    // unless the row was moved.
    RowId header, body;
    RawRow raw;
    std::vector<Value> values;
    std::uint32_t bodyLength = 0;
};

Located locate(Transaction &tx, const TableDef &t, Bookmark b)
{
    Located r;
    r.header = {b.page, static_cast<std::uint8_t>(b.slot)};
    // A slot above 255 cannot be a RowId row. locateRow fills `body` from the header and fails
    // when the row is gone.
    if (b.slot > 255 || !locateRow(tx, t, r.header, r.body))
        throw Error(ErrorCode::NoCurrentRow, "the row no longer exists");
    const auto &p = tx.page(r.body.page);
    std::uint32_t s, e;
    rowBounds(tx.layout(), p, r.body.row, s, e);
    // The body length is kept so an update can rewrite the row in place at exactly this size.
    r.bodyLength = e - s;
    r.raw = splitRow(tx.layout(), t, p.data() + s, e - s);
    r.values = decodeAll(tx, t, r.raw);
    return r;
}

void updateRow(Transaction &tx, const CatalogEntry &e, TableDef &t, Bookmark b, const ValueMap &values)
{
    requireWritable(tx, e, t);
    const Layout &l = tx.layout();
    Located old = locate(tx, t, b);
    const std::size_t n = t.columns.size();
    std::vector<Value> row = old.values;
    std::vector<bool> changed(n, false);
    for (const auto &[name, v] : values) {
        const std::size_t pos = positionOf(t, name);
        const ColumnDef &c = t.columns[pos];
        Value nv = v;
        if (c.type == ColumnType::Boolean && isNull(nv)) nv = false;
        // Autonumber and GUID columns may only be "set" to the value they already hold.
        if ((c.longAuto() || c.guidAuto()) && !(nv == row[pos]))
            throw Error(ErrorCode::Unsupported, "an AutoNumber value cannot be changed (column " + c.name + ")");
        // Equal values are not marked changed, so they skip the column checks and keep their
        // stored bytes.
        if (nv == row[pos]) continue;
        row[pos] = nv;
        changed[pos] = true;
        checkColumnRules(l, e, c, nv);
    }
    // With nothing changed, no page is edited at all.
    if (std::none_of(changed.begin(), changed.end(), [](bool x) { return x; })) return;

    std::vector<IndexKey> oldKeys, newKeys;
    for (const auto &ix : t.indexes) {
        oldKeys.push_back(keyFor(l, t, ix, old.values));
        newKeys.push_back(keyFor(l, t, ix, row));
        const bool same = oldKeys.back().key == newKeys.back().key && oldKeys.back().skip == newKeys.back().skip;
        // Unchanged keys skip the uniqueness check, which would otherwise find the row's own
        // entry.
        if (!same) checkIndexRules(tx, t, ix, newKeys.back(), row);
    }

    RawRow raw = old.raw;
    std::vector<std::pair<std::size_t, Raw>> longs;
    std::vector<std::size_t> freed;
    for (std::size_t i = 0; i < n; ++i) {
        if (!changed[i]) continue;
        const ColumnDef &c = t.columns[i];
        // The old long value is only noted here. It is freed after the new row has been written.
        if (c.isLong() && old.raw.present[i]) freed.push_back(i);
        if (c.type == ColumnType::Boolean) { raw.present[i] = std::get<bool>(row[i]); continue; }
        raw.present[i] = !isNull(row[i]);
        // Cleared so that a column set to null carries no stale bytes.
        raw.bytes[i].clear();
        if (isNull(row[i])) continue;
        if (c.isLong()) longs.emplace_back(i, longData(l, tx.codePage(), c, row[i]));
        else raw.bytes[i] = encodeScalar(l, tx.codePage(), c, row[i]);
    }
    // Untouched columns the row predates become null in the rebuilt row,
    // which is what they read as already.
    const Raw bytes = buildWithLongValues(tx, t, raw, longs);

    // When the new row fits in the old body, it is rebuilt padded to exactly the old length, so no
    // other row on the page moves. An empty result means padding was impossible, and the row is
    // moved instead.
    if (bytes.size() <= old.bodyLength) {
        Raw padded = buildRow(l, t, raw, old.bodyLength);
        if (!padded.empty()) {
            auto &p = tx.edit(old.body.page);
            std::uint32_t s, e2;
            rowBounds(l, p, old.body.row, s, e2);
            std::copy(padded.begin(), padded.end(), p.begin() + s);
            goto indexes;
        }
    }
    {
        // Move the row: its body goes elsewhere, the home slot keeps a redirect.
        const RowId moved = placeRow(tx, t, bytes, kRowMovedBody);
        auto &hp = tx.edit(old.header.page);
        std::uint32_t s, e2;
        rowBounds(l, hp, old.header.row, s, e2);
        if (e2 - s < 4) throw Error(ErrorCode::Internal, "row too short to hold a redirect");
        std::fill(hp.begin() + s, hp.begin() + e2, 0);
        util::put32(hp.data() + s, moved.packed());
        setSlotFlags(l, hp, old.header.row, kRowPointer);
        // When the row had already been moved, its previous body is flagged deleted, so the header
        // is the only path to the newest body.
        if (!(old.body == old.header)) {
            // The earlier body must not show up as a row of its own.
            setSlotFlags(l, tx.edit(old.body.page), old.body.row, kRowDeleted);
        }
    }
indexes:
    // Old long values are freed once the row no longer refers to them.
    for (std::size_t i : freed) freeLongValue(tx, t.columns[i], old.raw.bytes[i]);
    for (std::size_t k = 0; k < t.indexes.size(); ++k) {
        if (oldKeys[k].key == newKeys[k].key && oldKeys[k].skip == newKeys[k].skip) continue;
        auto &ix = t.indexes[k];
        index::IndexWriter w(tx, t, ix);
        // Entries are removed and added under the header's page and slot, the same identity
        // insertRow used.
        if (!oldKeys[k].skip) w.remove({oldKeys[k].key, old.header.page, old.header.row, 0});
        if (!newKeys[k].skip) {
            const bool fresh = !w.containsKey(newKeys[k].key);
            w.insert({newKeys[k].key, old.header.page, old.header.row, 0});
            if (fresh) {
                const std::uint32_t count = util::u32(t.buffer.data() + ix.uniqueCountAt) + 1;
                util::put32(t.buffer.data() + ix.uniqueCountAt, count);
                putTdefCounter(tx, t, ix.uniqueCountAt, count);
            }
        }
    }
}

// The row as committed must still be what the caller read.
void requireUnchanged(Transaction &tx, const TableDef &t, Bookmark b, const Row &expected)
{
    // Every decoded value is compared. Any difference throws Conflict, which run() treats as a
    // refusal.
    const Located now = locate(tx, t, b);  // NoCurrentRow when deleted
    if (now.values != expected)
        throw Error(ErrorCode::Conflict, "the row was changed by another program since it was read");
}

void deleteRow(Transaction &tx, const CatalogEntry &e, TableDef &t, Bookmark b)
{
    requireWritable(tx, e, t);
    const Layout &l = tx.layout();
    Located old = locate(tx, t, b);
    // Both the header slot and, for a moved row, its body slot are flagged deleted.
    setSlotFlags(l, tx.edit(old.header.page), old.header.row, kRowDeleted);
    if (!(old.body == old.header)) setSlotFlags(l, tx.edit(old.body.page), old.body.row, kRowDeleted);
    for (std::size_t i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].isLong() && old.raw.present[i]) freeLongValue(tx, t.columns[i], old.raw.bytes[i]);
    for (const auto &ix : t.indexes) {
        // Keys come from the values read before the delete, so they match the entries added
        // earlier.
        const IndexKey k = keyFor(l, t, ix, old.values);
        if (k.skip) continue;
        index::IndexWriter(tx, t, ix).remove({k.key, old.header.page, old.header.row, 0});
    }
    // The count never drops below zero.
    if (t.rowCount > 0) t.rowCount -= 1;
    putTdefCounter(tx, t, t.rowCountAt, t.rowCount);
}

} // namespace

// Defined out of line so the class has one place for its vtable; it has no work of its own.
WriteGate::~WriteGate() = default;

Writer::Writer(page::Pager &pager, std::string path, WriteGate *gate)
    : pager_(pager), path_(std::move(path)), gate_(gate)
{
}

Writer::~Writer()
{
    // An open batch is rolled back; errors are swallowed because this runs in a destructor.
    if (batch_) {
        try { rollbackBatch(); } catch (...) {}
    }
    journal::discardJournal(pager_.file(), journal::journalPathFor(path_), *files_);
}

void Writer::lockWrite()
{
    // A read-only file is refused before any lock is taken.
    if (!pager_.file().writable())
        throw Error(ErrorCode::ReadOnly, "the database is open read-only: " + path_);
    journal::pausePoint("write-lock-wait");
    if (gate_) {
        // With a gate, locking is left to it. Otherwise the reserved lock is taken, and a journal
        // left by an interrupted writer is replayed under the exclusive lock first.
        gate_->acquire();
    } else {
        io::File &file = pager_.file();
        journal::lockReserved(file, lockWaitMs_);
        try {
            const std::string jpath = journal::journalPathFor(path_);
            if (journal::hotJournal(file, jpath, *files_)) {
                journal::lockExclusive(file, lockWaitMs_);
                try {
                    journal::recover(file, jpath, *files_);
                } catch (...) {
                    journal::unlockExclusive(file, false);
                    throw;
                }
                journal::unlockExclusive(file, false);
            }
        } catch (...) {
            // Any failure during recovery releases the reserved lock before the error goes on.
            journal::unlockReserved(file);
            throw;
        }
        // Cached pages may predate another writer's commit or the recovery, so all are dropped.
        pager_.invalidateAll();
    }
    pager_.refreshSize();
    journal::pausePoint("write-locked");
}

void Writer::unlockWrite()
{
    if (gate_) gate_->release();
    else journal::unlockReserved(pager_.file());
}

void Writer::commitTx(Transaction &tx, bool durable)
{
    // A transaction that edited nothing commits nothing and takes no lock.
    if (!tx.dirty()) return;
    journal::pausePoint("before-commit");
    io::File &file = pager_.file();
    // When the gate holds a read lock, unlocking the exclusive lock keeps a shared one.
    const bool keepShared = gate_ && gate_->readLocked();
    bool exclusive = false;
    try {
        // The journal is written under the write lock alone; readers wait
        // only while the pages change.
        tx.commit(durable, *files_, path_.empty() ? std::string() : journal::counterPathFor(path_), [&] {
            // This runs as commitPages' beforePages callback, so the exclusive lock is taken only
            // after the journal is written, just before the pages change.
            journal::lockExclusive(file, waitMs());
            exclusive = true;
        });
    } catch (...) {
        // The exclusive lock is released on both paths, but only if the callback took it.
        if (exclusive) journal::unlockExclusive(file, keepShared);
        throw;
    }
    if (exclusive) journal::unlockExclusive(file, keepShared);
}

template <class F> auto Writer::run(F &&f)
{
    if (batch_) {
        try {
            // In a batch, every operation works on the same Transaction and nothing is committed
            // here.
            return f(*batch_);
        } catch (const Error &e) {
            // Refusals are raised before any page changes; anything else
            // leaves the batch half-done, so it can only be rolled back.
            const ErrorCode c = e.code();
            // These codes come from checks made before any page edit. Any other Error marks the
            // batch so commitBatch refuses it.
            const bool refusal = c == ErrorCode::Required || c == ErrorCode::ZeroLength || c == ErrorCode::TooLong ||
                                 c == ErrorCode::Conversion || c == ErrorCode::DuplicateKey ||
                                 c == ErrorCode::IndexUnsupported || c == ErrorCode::NoSuchColumn ||
                                 c == ErrorCode::NoSuchTable || c == ErrorCode::NoCurrentRow ||
                                 c == ErrorCode::Unsupported || c == ErrorCode::Conflict;
            if (!refusal) batchPoisoned_ = true;
            throw;
        }
    }
    // Outside a batch, each call is one locked, committed transaction.
    lockWrite();
    try {
        Transaction tx(pager_, path_);
        auto result = f(tx);
        commitTx(tx, durable_);
        unlockWrite();
        return result;
    } catch (...) {
        unlockWrite();
        // After a failure, cached pages and the file size are reread, so nothing from the
        // abandoned transaction is kept.
        pager_.invalidateAll();
        pager_.refreshSize();
        throw;
    }
}

const CatalogEntry &Writer::entryFor(Transaction &tx, const std::string &table)
{
    // The catalog changes only when tables are created or dropped; a cached
    // entry is used while its definition page still holds a definition.
    const std::string key = value::foldCase(table);
    // Cache entries are keyed by the folded table name.
    auto it = catalog_.find(key);
    // A cached entry is reused only while its definition page is still inside the file and still
    // starts with 0x02. Otherwise the table is looked up again and the cache replaced.
    if (it != catalog_.end() && it->second.tdefPage < tx.pageCount() && tx.page(it->second.tdefPage)[0] == 0x02)
        return it->second;
    return catalog_[key] = findTable(tx, table);
}

ValueMap Writer::convert(const CatalogEntry &e, const TableDef &t, const FieldValues &values)
{
    ValueMap out;
    // Each text is converted by the column's type with the writer's conversion settings. An absent
    // text becomes a null value.
    for (const auto &[name, text] : values) {
        const ColumnDef *c = t.column(name);
        if (!c) throw Error(ErrorCode::NoSuchColumn, "no such column: " + name + " in " + e.name);
        // Keys become the column's stored name, which positionOf finds again.
        out[c->name] = text ? convert::textToValue(publicColumn(*c), *text, conversion_, pager_.format()) : Value{};
    }
    return out;
}

Bookmark Writer::insert(const std::string &table, const FieldValues &values)
{
    return run([&](Transaction &tx) {
        const CatalogEntry &e = entryFor(tx, table);
        // The definition is reread inside the transaction, so counters and index roots include
        // edits made earlier in the same batch.
        TableDef t = readTableDef(tx, e.tdefPage);
        const RowId at = insertRow(tx, e, t, convert(e, t, values));
        return Bookmark{at.page, at.row};
    });
}

void Writer::update(const std::string &table, Bookmark row, const FieldValues &values)
{
    run([&](Transaction &tx) {
        const CatalogEntry &e = entryFor(tx, table);
        TableDef t = readTableDef(tx, e.tdefPage);
        // Same shape as insert: convert, then updateRow inside run().
        updateRow(tx, e, t, row, convert(e, t, values));
        return 0;
    });
}

void Writer::remove(const std::string &table, Bookmark row)
{
    run([&](Transaction &tx) {
        const CatalogEntry &e = entryFor(tx, table);
        TableDef t = readTableDef(tx, e.tdefPage);
        // Deletes through run(), so outside a batch it is committed on its own.
        deleteRow(tx, e, t, row);
        return 0;
    });
}

Bookmark Writer::insertValues(const std::string &table, const ValueMap &values)
{
    return run([&](Transaction &tx) {
        const CatalogEntry &e = entryFor(tx, table);
        TableDef t = readTableDef(tx, e.tdefPage);
        // Takes typed values directly, with no text conversion.
        const RowId at = insertRow(tx, e, t, values);
        return Bookmark{at.page, at.row};
    });
}

void Writer::updateValues(const std::string &table, Bookmark row, const ValueMap &values)
{
    run([&](Transaction &tx) {
        const CatalogEntry &e = entryFor(tx, table);
        TableDef t = readTableDef(tx, e.tdefPage);
        // Like update, but the values are already typed.
        updateRow(tx, e, t, row, values);
        return 0;
    });
}

void Writer::updateIfUnchanged(const std::string &table, Bookmark row, const Row &expected, const FieldValues &values)
{
    run([&](Transaction &tx) {
        const CatalogEntry &e = entryFor(tx, table);
        TableDef t = readTableDef(tx, e.tdefPage);
        // The check and the update run in one transaction under the write lock, so no other writer
        // can step between them.
        requireUnchanged(tx, t, row, expected);
        updateRow(tx, e, t, row, convert(e, t, values));
        return 0;
    });
}

void Writer::removeIfUnchanged(const std::string &table, Bookmark row, const Row &expected)
{
    run([&](Transaction &tx) {
        const CatalogEntry &e = entryFor(tx, table);
        TableDef t = readTableDef(tx, e.tdefPage);
        // Checked under the same lock as the delete.
        requireUnchanged(tx, t, row, expected);
        deleteRow(tx, e, t, row);
        return 0;
    });
}

std::vector<std::pair<Bookmark, Row>> Writer::readAll(const std::string &table)
{
    // Reads through a transaction that is never committed, without taking the write lock.
    Transaction tx(pager_, path_);
    const CatalogEntry &e = entryFor(tx, table);
    TableDef t = readTableDef(tx, e.tdefPage);
    std::vector<std::pair<Bookmark, Row>> out;
    scanRows(tx, t, [&](RowId header, RowId, const Raw &bytes) {
        const RawRow raw = splitRow(tx.layout(), t, bytes.data(), bytes.size());
        out.emplace_back(Bookmark{header.page, header.row}, decodeAll(tx, t, raw));
        // Each row is keyed by its header slot, the bookmark update and remove take.
        return true;
    });
    return out;
}

std::optional<std::string> Writer::unwritableReason(const std::string &table)
{
    Transaction tx(pager_, path_);
    const CatalogEntry &e = entryFor(tx, table);
    TableDef t = readTableDef(tx, e.tdefPage);
    // The same checks requireWritable makes, returned instead of thrown.
    return whyUnwritable(tx, e, t);
}

void Writer::beginBatch(bool durable)
{
    // Only one batch at a time.
    if (batch_) throw Error(ErrorCode::Internal, "a batch is already open");
    // The write lock is held from here until commitBatch or rollbackBatch.
    lockWrite();
    try {
        batch_ = std::make_unique<Transaction>(pager_, path_);
        batchDurable_ = durable;
        batchPoisoned_ = false;
    } catch (...) {
        // If the Transaction cannot be created, the lock is released at once.
        unlockWrite();
        throw;
    }
}

void Writer::commitBatch()
{
    if (!batch_) throw Error(ErrorCode::Internal, "no batch is open");
    // The batch is taken out first, so no batch is open afterwards, whatever happens below.
    std::unique_ptr<Transaction> tx = std::move(batch_);
    try {
        // A batch containing a failed write is refused as a whole; its pages are discarded when
        // `tx` goes out of scope.
        if (batchPoisoned_) throw Error(ErrorCode::Internal, "a write in the batch failed: nothing was written");
        commitTx(*tx, batchDurable_);
    } catch (...) {
        unlockWrite();
        pager_.invalidateAll();
        pager_.refreshSize();
        throw;
    }
    unlockWrite();
}

void Writer::rollbackBatch()
{
    if (!batch_) return;
    // Dropping the Transaction discards its page copies; nothing reached the file before commit.
    batch_.reset();
    unlockWrite();
    pager_.invalidateAll();
    pager_.refreshSize();
}

} // namespace jet::write
