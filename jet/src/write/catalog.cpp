/*
 * Reads the system catalog for the write side. scanRows walks each page in a table's owned usage
 * map and uses locateRow to follow redirect slots to each live row's body before calling the
 * visitor. listTables scans the catalog table whose definition is on page 2, keeps rows of type 1
 * and parses each row's LvProp blob with parseColumnProps. findTable picks an entry by case-folded
 * name from a fresh listTables call, so nothing is cached between calls.
 */
#include "write/catalog.h"

#include <cctype>
#include <cstring>

#include "convert/utf16.h"
#include "jet/error.h"
#include "value/text.h"
#include "util/bytes.h"
#include "util/span.h"
#include "write/data_page.h"
#include "write/usage_map.h"

namespace jet::write {

// Bytes are lowered one at a time through std::tolower, and the cast to unsigned char keeps bytes
// above 0x7F from being passed as negative values.
std::string lowerAscii(std::string s)
{
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A slot counts only on a data page (type byte 01) owned by this table's definition page. Page 0
// or a page past the end of the file gives false. At most eight redirect hops are followed.
bool locateRow(Transaction &tx, const TableDef &t, RowId header, RowId &body)
{
    const Layout &l = tx.layout();
    if (header.page == 0 || header.page >= tx.pageCount()) return false;
    RowId at = header;
    for (int hops = 0; hops < 8; ++hops) {
        const auto &p = tx.page(at.page);
        if (p[0] != 0x01 || util::u32(p.data() + 4) != t.tdefPage) return false;
        if (at.row >= rowCount(l, p)) return false;
        const std::uint16_t f = slotFlags(l, p, at.row);
        // All bits of kRowDeleted must be set for the slot to count as deleted.
        if ((f & kRowDeleted) == kRowDeleted) return false;
        // A body slot is the target of a redirect, so accepting it as a header would report the
        // same row twice during a scan.
        if (hops == 0 && (f & kRowMovedBody)) return false;  // a body is not a row of its own
        if (f & kRowPointer) {
            std::uint32_t s, e;
            rowBounds(l, p, at.row, s, e);
            // A redirect row holds a packed RowId in its first four bytes.
            if (e - s < 4) util::corrupt("redirect row too short");
            at = RowId::unpack(util::u32(p.data() + s));
            continue;
        }
        body = at;
        return true;
    }
    // Eight hops without reaching a body is reported as corruption.
    util::corrupt("redirect chain too long");
}

void scanRows(Transaction &tx, const TableDef &t,
              const std::function<bool(RowId, RowId, const Raw &)> &visit)
{
    const Layout &l = tx.layout();
    // Pages past the end of the file are skipped, and pages not owned by this table yield a row
    // count of zero.
    for (std::uint32_t pg : readUsageMap(tx, t.ownedMap)) {
        if (pg >= tx.pageCount()) continue;
        const std::uint16_t count = [&] {
            const auto &p = tx.page(pg);
            return (p[0] == 0x01 && util::u32(p.data() + 4) == t.tdefPage) ? rowCount(l, p) : std::uint16_t(0);
        }();
        for (std::uint32_t s = 0; s < count; ++s) {
            const RowId header{pg, static_cast<std::uint8_t>(s)};
            RowId body;
            // Deleted slots, body slots and foreign rows are skipped. The visitor gets the header
            // id even when the bytes live on another page.
            if (!locateRow(tx, t, header, body)) continue;
            const auto &bp = tx.page(body.page);
            std::uint32_t a, b;
            rowBounds(l, bp, body.row, a, b);
            const Raw bytes(bp.begin() + a, bp.begin() + b);
            if (!visit(header, body, bytes)) return;
        }
    }
}

// After a 4-byte header the blob holds chunks made of a 4-byte length, a 2-byte type and data. A
// type 0x80 chunk appends length-prefixed property names. A type 0x01 chunk gives one column's
// name and then entries that refer to those names by index, so the names must come before the
// entries. A name index outside the pool gives an empty name, which matches no property. Parsing
// stops at the first length that overruns, and whatever was gathered so far is kept.
std::map<std::string, ColumnProps> parseColumnProps(const Layout &l, const value::CodePage &cp, const Raw &blob)
{
    std::map<std::string, ColumnProps> out;
    const util::ByteView v(blob.data(), blob.size());
    if (blob.size() < 4) return out;
    const bool j3 = l.jet3();
    // Jet 3 text goes through the code page, while Jet 4 text is read as UTF-16 LE units with an
    // odd trailing byte dropped.
    auto text = [&](std::size_t at, std::size_t n) {
        v.need(at, n, "property text out of bounds");
        if (j3) return decodeText(l, cp, blob.data() + at, n);
        std::u16string u;
        for (std::size_t k = 0; k + 1 < n; k += 2) u += static_cast<char16_t>(util::u16(blob.data() + at + k));
        return convert::utf16ToUtf8(u);
    };
    std::vector<std::string> names;
    std::size_t pos = 4;
    while (pos + 6 <= blob.size()) {
        const std::uint32_t len = util::u32(blob.data() + pos);
        const std::uint16_t type = util::u16(blob.data() + pos + 4);
        // A length below 6 would never advance pos, so it ends the parse.
        if (len < 6 || pos + len > blob.size()) break;
        const std::size_t end = pos + len;
        std::size_t p = pos + 6;
        if (type == 0x80) {
            while (p + 2 <= end) {
                const std::uint16_t n = util::u16(blob.data() + p);
                if (p + 2 + n > end) break;
                names.push_back(text(p + 2, n));
                p += 2 + n;
            }
        } else if (type == 0x01 && p + 6 <= end) {
            const std::uint32_t hdr = util::u32(blob.data() + p);
            const std::uint16_t nlen = util::u16(blob.data() + p + 4);
            if (p + 6 + nlen > end) break;
            const std::string col = value::foldCase(text(p + 6, nlen));
            // hdr is counted from the start of the chunk data and skips the column name and
            // anything stored after it.
            p += hdr;
            // Chunks for the same folded column name merge into one entry, and later values
            // overwrite earlier ones.
            ColumnProps &cp = out[col];
            while (p + 8 <= end) {
                const std::uint16_t vlen = util::u16(blob.data() + p);
                const std::uint8_t dtype = blob[p + 3];
                const std::uint16_t nameIdx = util::u16(blob.data() + p + 4);
                const std::uint16_t dlen = util::u16(blob.data() + p + 6);
                if (vlen < 8 || p + vlen > end || p + 8 + dlen > end) break;
                const std::string pname = nameIdx < names.size() ? value::foldCase(names[nameIdx]) : "";
                const std::uint8_t *d = blob.data() + p + 8;
                // A default is kept only for dtype 10 or 12. Required and allowZeroLength need
                // dtype 1 and at least one byte, and any nonzero byte means true. All other
                // properties are ignored.
                if (pname == "defaultvalue" && (dtype == 10 || dtype == 12)) cp.defaultValue = text(p + 8, dlen);
                else if (pname == "required" && dtype == 1 && dlen >= 1) cp.required = d[0] != 0;
                else if (pname == "allowzerolength" && dtype == 1 && dlen >= 1) cp.allowZeroLength = d[0] != 0;
                p += vlen;
            }
        }
        pos = end;
    }
    return out;
}

std::vector<CatalogEntry> listTables(Transaction &tx)
{
    // Flags and LvProp are optional, but Id, Name and Type must be present.
    const TableDef sys = readTableDef(tx, 2);
    const ColumnDef *id = sys.column("Id"), *name = sys.column("Name"), *type = sys.column("Type"),
                    *flags = sys.column("Flags"), *lvprop = sys.column("LvProp");
    if (!id || !name || !type) util::corrupt("catalog lacks its key columns");
    std::vector<CatalogEntry> out;
    scanRows(tx, sys, [&](RowId, RowId, const Raw &bytes) {
        const RawRow r = splitRow(tx.layout(), sys, bytes.data(), bytes.size());
        auto val = [&](const ColumnDef *c) {
            const int i = sys.position(c->number);
            return decodeValue(tx, *c, r.present[i], r.bytes[i]);
        };
        const Value t = val(type);
        // Only rows whose Type is the integer 1 are kept; a null or other type is skipped.
        if (!std::holds_alternative<std::int64_t>(t) || std::get<std::int64_t>(t) != 1) return true;
        CatalogEntry e;
        const Value n = val(name), i = val(id);
        if (!std::holds_alternative<std::string>(n) || !std::holds_alternative<std::int64_t>(i)) return true;
        e.name = std::get<std::string>(n);
        // Only the low 24 bits of Id are the definition page; for example Id 0x0100000A gives page
        // 10.
        e.tdefPage = static_cast<std::uint32_t>(std::get<std::int64_t>(i)) & 0x00FFFFFF;
        if (flags) {
            const Value f = val(flags);
            // Setting either bit 0x80000000 or bit 0x00000002 marks the entry as a system table.
            if (auto *x = std::get_if<std::int64_t>(&f)) e.system = (static_cast<std::uint32_t>(*x) & 0x80000002u) != 0;
        }
        if (lvprop) {
            const int pi = sys.position(lvprop->number);
            if (r.present[pi]) {
                // A blob that throws Error while it is read or parsed leaves props empty, and the
                // table is still listed.
                try {
                    e.props = parseColumnProps(tx.layout(), tx.codePage(), readLongValue(tx, r.bytes[pi]));
                } catch (const Error &) {
                    // Unreadable properties: no defaults or rules beyond the definition.
                }
            }
        }
        out.push_back(std::move(e));
        return true;
    });
    return out;
}

CatalogEntry findTable(Transaction &tx, const std::string &name)
{
    // Both sides are folded. The first match in scan order wins, and any later duplicate is never
    // returned.
    const std::string want = value::foldCase(name);
    for (auto &e : listTables(tx))
        if (value::foldCase(e.name) == want) return e;
    throw Error(ErrorCode::NoSuchTable, "no such table: " + name);
}

} // namespace jet::write
