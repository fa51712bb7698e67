// DatabaseBuilder: lays out the system tables, the user tables and their
// rows in a PageImage, then writes the file.

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "create/header_page.h"
#include "index/key_encoder.h"
#include "create/page_image.h"
#include "create/table_layout.h"
#include "create/text_codec.h"
#include "jet/create.h"
#include "journal/locking.h"
#include "jet/error.h"

namespace jet {
namespace {

using namespace jet::create;

// Catalog ids of the objects every file holds.
constexpr std::int64_t kRootId = 0x0F000000;
constexpr std::int64_t kTablesId = 0x0F000001;
constexpr std::int64_t kDatabasesId = 0x0F000002;
constexpr std::int64_t kRelationshipsId = 0x0F000003;
constexpr std::int64_t kMSysDbId = 0x10000000;
constexpr std::int64_t kSystemFlag = std::int32_t(0x80000000);
constexpr std::int64_t kFullAccess = 0xFFFFF;
constexpr std::uint32_t kMSysObjectsPage = 2;
const Bytes kAdminSid = {0xA6, 0x33};

// Largest long value kept inside its row, and largest single LVAL row.
constexpr std::size_t kInlineLongMax = 64;
constexpr std::size_t kLvalRowMax = 4076;
constexpr std::size_t kLvalPieceMax = 4072;

// Keeps only the low 32 bits and reads them as a signed Long, so ids and flags at or above
// 0x80000000 become negative; for example, 0x80000001 gives -2147483647, which is how the
// container rows fit a Long column.
std::int64_t asLongId(std::int64_t v) { return std::int32_t(std::uint32_t(v)); }

// Local date and time of the call, as days since 1899-12-30 with the time of day as the fraction.
// It is taken once per builder, as the creation stamp of every catalog row and of the header page.
double nowAsDays()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Days from 1899-12-30 to the date, by the civil-from-days algorithm.
    auto daysFromCivil = [](int y, unsigned m, unsigned d) {
        // Years start in March here, so January and February count with the previous year and a
        // leap day falls last. For example, 1970-01-01 gives 0 and 1899-12-30 gives -25569, so
        // today minus the base is the day count.
        y -= m <= 2;
        const int era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = unsigned(y - era * 400);
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + int(doe) - 719468;
    };
    int days = daysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) - daysFromCivil(1899, 12, 30);
    // The seconds of the day become a fraction: 12:00:00 adds 43200 / 86400 = 0.5.
    return days + (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
}

// The low `bytes` bytes of v, least significant first. For example, littleEndian(0x1234, 2) is
// {0x34, 0x12}, and a negative integer cast to uint64 gives its two's-complement bytes.
Buffer littleEndian(std::uint64_t v, int bytes)
{
    Buffer b;
    for (int i = 0; i < bytes; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    return b;
}

// Every value rejected for its type or range goes through here, so the message always names the
// column.
[[noreturn]] void conversion(const ColumnLayout &c, const char *what)
{
    throw Error(ErrorCode::Conversion, "column \"" + c.name + "\": " + what);
}

// One property of a property blob (MSysObjects.LvProp).
struct Property {
    // Looked up in the blob's shared name list; two properties with the same name share one list
    // entry.
    std::string name;
    ColumnType type;
    Buffer data;
    std::uint8_t ddl = 0;  // 1: set through the table's design, as Access marks Required
};

// A value block: the object's own properties (type 0, no name) or those of
// one of its columns (type 1, the column's name).
struct PropertyBlock {
    // 0 for the object's own block, 1 for a column's block; it is written as the framed block's
    // 2-byte type.
    std::uint16_t type = 0;
    std::string name;
    std::vector<Property> values;
};

// A Jet 4 property blob: the list of property names, then the value blocks,
// each value naming its property by position in that list.
Bytes propertyBlob(const std::vector<PropertyBlock> &blocks)
{
    // Names in the blob are UTF-16 code units with no terminator, preceded by their byte length.
    auto utf16 = [](const std::string &s) { return ucs2Bytes(utf16FromUtf8(s)); };
    std::vector<std::string> names;
    // Gives each distinct property name its position in the name list, adding it on first use. For
    // example, two columns both marked Required give one "Required" entry, at index 0.
    auto nameIndex = [&](const std::string &n) {
        auto it = std::find(names.begin(), names.end(), n);
        if (it == names.end()) it = names.insert(names.end(), n);
        return std::uint16_t(it - names.begin());
    };
    std::vector<Buffer> valueBlocks;
    for (const PropertyBlock &block : blocks) {
        Buffer values;
        const Buffer blockName = utf16(block.name);
        // The block's inner header counts its own 4-byte length and 2-byte name length (6) plus
        // the name bytes. An empty name gives a length of 6.
        append32(values, std::uint32_t(6 + blockName.size()));  // header: its length, then the name
        append16(values, std::uint16_t(blockName.size()));
        values.insert(values.end(), blockName.begin(), blockName.end());
        for (const Property &p : block.values) {
            // Each property counts its own fields: 2 length + 1 ddl + 1 type + 2 name index + 2
            // data length = 8, plus the data.
            append16(values, std::uint16_t(8 + p.data.size()));
            append8(values, p.ddl);
            append8(values, std::uint8_t(p.type));
            append16(values, nameIndex(p.name));
            append16(values, std::uint16_t(p.data.size()));
            values.insert(values.end(), p.data.begin(), p.data.end());
        }
        Buffer framed;
        // The framed block's length counts itself (4) and the type (2), then the values.
        append32(framed, std::uint32_t(6 + values.size()));
        append16(framed, block.type);
        framed.insert(framed.end(), values.begin(), values.end());
        valueBlocks.push_back(std::move(framed));
    }
    // The name list is built only after all blocks, because nameIndex fills it while the values
    // are encoded. It still goes before the value blocks in the blob.
    Buffer nameList;
    for (const std::string &n : names) {
        const Buffer u = utf16(n);
        append16(nameList, std::uint16_t(u.size()));
        nameList.insert(nameList.end(), u.begin(), u.end());
    }
    Buffer blob = {'M', 'R', '2', 0};
    // The name-list chunk has the same framing as a value block: 4-byte length including the 6
    // header bytes, then a 2-byte chunk type.
    append32(blob, std::uint32_t(6 + nameList.size()));
    append16(blob, 0x0080);
    blob.insert(blob.end(), nameList.begin(), nameList.end());
    for (const Buffer &b : valueBlocks) blob.insert(blob.end(), b.begin(), b.end());
    return blob;
}

// Property blob of the database object: the Access version that made it.
Bytes databaseProperties()
{
    // A single object-level block (type 0, no name) holding a text property and a 4-byte Long
    // property.
    return propertyBlob({{0x0000, "",
                          {{"AccessVersion", ColumnType::Text, ucs2Bytes(utf16FromUtf8("08.50"))},
                           {"Build", ColumnType::Long, littleEndian(6620, 4)}}}});
}

// Property blob of a table: Required on its NOT NULL columns, which is where
// Access and the other readers look for it. Null when there is nothing to say.
Value tableProperties(const TableLayout &t)
{
    // One column block per required column. For example, a table with two NOT NULL columns gives
    // two type-1 blocks, each with one Boolean "Required" value flagged ddl 1.
    std::vector<PropertyBlock> blocks;
    for (const ColumnLayout &c : t.columns)
        if (c.required)
            blocks.push_back({0x0001, c.name, {{"Required", ColumnType::Boolean, {0x01}, 1}}});
    if (blocks.empty()) return std::monostate{};
    return propertyBlob(blocks);
}

struct BuildTable {
    // Also carries lastAutoNumber and rowCount, which addRow updates and the TDEF written in
    // finish records.
    TableLayout layout;
    // Also the table's catalog Id in MSysObjects, which is why the system tables use pages 2 to 5.
    std::uint32_t tdefPage = 0;
    std::int64_t parentId = kTablesId;
    std::int64_t catalogFlags = 0;
    // Data pages in allocation order; only the last one is tried for the next row.
    std::vector<std::uint32_t> dataPages;
    // One list per real index, filled in row order by addRow. finish sorts, checks and writes each
    // list, then frees it.
    std::vector<std::vector<IndexEntry>> entries;          // per real index
    // Keyed by column number; created on first use by storeLong, so a long column that never went
    // out of row has an empty list in finish.
    std::map<int, std::vector<std::uint32_t>> lvalPages;   // per long column
};

} // namespace

struct DatabaseBuilder::Impl {
    PageImage image;
    std::vector<BuildTable> tables;
    // One timestamp for the whole file: catalog DateCreate/DateUpdate and the header page all use
    // this value.
    double created = nowAsDays();
    bool finished = false;

    Impl()
    {
        // The page numbers matter: the system tables' TDEF pages are fixed at 2 to 5 below, and
        // user tables are allocated after them.
        for (int i = 0; i < 6; ++i) image.allocate();   // header, global map, 4 system TDEFs
        // Runs first, so tables[0] is MSysObjects and tables[1] is MSysACEs, which addCatalogRows
        // relies on.
        addSystemTables();
    }

    BuildTable *find(const std::string &name)
    {
        // Matching follows sameName, so both system and user tables are found here. The public
        // entry points hide system tables themselves.
        for (auto &t : tables)
            if (sameName(t.layout.name, name)) return &t;
        return nullptr;
    }

    void add(TableLayout layout, std::uint32_t tdefPage, std::int64_t flags)
    {
        BuildTable t;
        t.layout = std::move(layout);
        t.tdefPage = tdefPage;
        t.catalogFlags = flags;
        // Gives one entry list per real index up front, so addRow can index entries[r] directly.
        t.entries.resize(t.layout.realIndexes.size());
        tables.push_back(std::move(t));
    }

    static RealIndexLayout systemIndex(std::vector<int> columns, std::uint8_t flags)
    {
        RealIndexLayout r;
        r.columns = std::move(columns);
        // Bit 0x01 of these flags makes finish reject duplicate keys that are not all null.
        r.flags = flags;
        return r;
    }

    void addSystemTables()
    {
        using T = ColumnType;
        TableLayout objects = layoutSystemTable("MSysObjects", {
            {"Id", T::Long, 0}, {"ParentId", T::Long, 0}, {"Name", T::Text, 510}, {"Type", T::Int, 0},
            {"DateCreate", T::DateTime, 0}, {"DateUpdate", T::DateTime, 0}, {"Owner", T::Binary, 510},
            {"Flags", T::Long, 0}, {"Database", T::Memo, 0}, {"Connect", T::Memo, 0},
            {"ForeignName", T::Text, 510}, {"RmtInfoShort", T::Binary, 510}, {"RmtInfoLong", T::Ole, 0},
            {"Lv", T::Ole, 0}, {"LvProp", T::Ole, 0}, {"LvModule", T::Ole, 0}, {"LvExtra", T::Ole, 0}});
        // MSysObjects is indexed on Id alone and on ParentId with Name. The logical index names
        // point at real index 0 and 1.
        objects.realIndexes = {systemIndex({0}, 0x81), systemIndex({1, 2}, 0x81)};
        objects.logicalIndexes = {{"Id", 0, true}, {"ParentIdName", 1, false}};
        add(std::move(objects), 2, kSystemFlag);

        TableLayout aces = layoutSystemTable("MSysACEs", {
            {"ObjectId", T::Long, 0}, {"SID", T::Binary, 510}, {"ACM", T::Long, 0},
            {"FInheritable", T::Boolean, 0}});
        aces.realIndexes = {systemIndex({0}, 0x88)};
        aces.logicalIndexes = {{"ObjectId", 0, false}};
        add(std::move(aces), 3, kSystemFlag);

        TableLayout queries = layoutSystemTable("MSysQueries", {
            {"ObjectId", T::Long, 0}, {"Attribute", T::Byte, 0}, {"Order", T::Binary, 510},
            {"Name1", T::Text, 510}, {"Name2", T::Text, 510}, {"Expression", T::Memo, 0},
            {"Flag", T::Int, 0}, {"LvExtra", T::Long, 0}});
        queries.realIndexes = {systemIndex({0, 1, 2}, 0x89)};
        queries.logicalIndexes = {{"ObjectIdAttribute", 0, true}};
        add(std::move(queries), 4, kSystemFlag);

        TableLayout relations = layoutSystemTable("MSysRelationships", {
            {"szRelationship", T::Text, 510}, {"grbit", T::Long, 0}, {"ccolumn", T::Long, 0},
            {"icolumn", T::Long, 0}, {"szObject", T::Text, 510}, {"szColumn", T::Text, 510},
            {"szReferencedObject", T::Text, 510}, {"szReferencedColumn", T::Text, 510}});
        relations.realIndexes = {systemIndex({0}, 0x82), systemIndex({4}, 0x82), systemIndex({6}, 0x82)};
        // Logical indexes are listed by name, so their order differs from the real indexes they
        // point at: szRelationship uses real index 0.
        relations.logicalIndexes = {{"szObject", 1, false}, {"szReferencedObject", 2, false},
                                    {"szRelationship", 0, false}};
        add(std::move(relations), 5, kSystemFlag);
    }

    // Stores a long value; returns the bytes kept in the row.
    Buffer storeLong(BuildTable &t, const ColumnLayout &c, const Buffer &data, bool inlineAllowed)
    {
        // The 12-byte field header always holds the length and flag word, a row pointer and a zero
        // word. Only the inline form is followed by the data.
        Buffer field;
        if (inlineAllowed && data.size() <= kInlineLongMax) {
            // Top bit set means the data follows in the row.
            append32(field, std::uint32_t(data.size()) | 0x80000000u);
            append32(field, 0);
            append32(field, 0);
            field.insert(field.end(), data.begin(), data.end());
            return field;
        }
        // The top two bits of the length word carry the inline and single-row flags, so only
        // lengths below 2^30 can be stored.
        if (data.size() >= (1u << 30)) conversion(c, "value too long");
        auto &pages = t.lvalPages[c.number];
        // Puts one LVAL row on this column's last LVAL page, or on a new page when it does not
        // fit, and returns its row pointer.
        auto place = [&](const Buffer &row) {
            if (pages.empty() || !image.fits(pages.back(), row.size()))
                pages.push_back(image.newDataPage(PageImage::ownerLval()));
            std::uint8_t r = image.addRow(pages.back(), row);
            return rowPointer(pages.back(), r);
        };
        if (data.size() <= kLvalRowMax) {
            std::uint32_t at = place(data);
            // Bit 0x40000000 marks data held whole in one LVAL row at the given pointer.
            append32(field, std::uint32_t(data.size()) | 0x40000000u);
            append32(field, at);
            append32(field, 0);
            return field;
        }
        // A chain of pieces, each pointing at the next: place the last first.
        std::uint32_t next = 0;
        // Each chained row is a 4-byte next pointer plus at most 4072 data bytes, so it stays
        // within kLvalRowMax. For example, 10000 bytes give 3 pieces.
        std::size_t pieces = (data.size() + kLvalPieceMax - 1) / kLvalPieceMax;
        // Walks backwards so each piece already knows where its successor went. With 10000 bytes,
        // 8144..10000 is placed first with next 0, then 4072..8144, then 0..4072; the pointer to
        // that first piece ends up in the field.
        for (std::size_t i = pieces; i-- > 0;) {
            std::size_t from = i * kLvalPieceMax;
            std::size_t to = std::min(data.size(), from + kLvalPieceMax);
            Buffer row;
            append32(row, next);
            row.insert(row.end(), data.begin() + from, data.begin() + to);
            next = place(row);
        }
        // Neither flag is set: the length alone marks a chain starting at `next`.
        append32(field, std::uint32_t(data.size()));
        append32(field, next);
        append32(field, 0);
        return field;
    }

    // Checks a value against its column and gives its stored bytes
    // (long values: the raw data, stored later).
    std::optional<Buffer> encodeValue(BuildTable &t, const ColumnLayout &c, Value &v)
    {
        // A null AutoNumber takes the next number. The value is written back into v so that the
        // stored bytes and the index key agree.
        if (c.autoNumber && isNull(v)) v = std::int64_t(t.layout.lastAutoNumber) + 1;
        if (c.type == ColumnType::Boolean) {
            // Booleans are never null. False gives no bytes (nullopt) and true an empty buffer, so
            // encodeRow sees them apart without any data.
            if (isNull(v)) v = false;
            if (!std::holds_alternative<bool>(v)) conversion(c, "expects a boolean");
            return std::get<bool>(v) ? std::optional<Buffer>(Buffer{}) : std::nullopt;
        }
        // Required is checked after the AutoNumber and Boolean defaults, so those columns never
        // fail it.
        if (isNull(v)) {
            if (c.required) throw Error(ErrorCode::Required, "column \"" + c.name + "\" requires a value");
            return std::nullopt;
        }
        auto integer = [&](std::int64_t lo, std::int64_t hi) {
            if (!std::holds_alternative<std::int64_t>(v)) conversion(c, "expects an integer");
            std::int64_t x = std::get<std::int64_t>(v);
            if (x < lo || x > hi) conversion(c, "integer out of range");
            return x;
        };
        auto floating = [&]() {
            // Integers are accepted for floating columns and replaced by their double in v, so the
            // index key sees the converted value.
            if (auto *i = std::get_if<std::int64_t>(&v)) v = double(*i);
            if (!std::holds_alternative<double>(v)) conversion(c, "expects a number");
            return std::get<double>(v);
        };
        switch (c.type) {
        case ColumnType::Byte: return littleEndian(std::uint64_t(integer(0, 255)), 1);
        case ColumnType::Int: return littleEndian(std::uint64_t(integer(-32768, 32767)), 2);
        case ColumnType::Long: {
            // Range is checked as a signed 32-bit value. Only a value above the current counter
            // raises it, so inserting 10 into a counter at 3 makes the next automatic value 11.
            std::int64_t x = integer(INT32_MIN, INT32_MAX);
            if (c.autoNumber && x > std::int64_t(t.layout.lastAutoNumber))
                t.layout.lastAutoNumber = std::uint32_t(x);
            return littleEndian(std::uint64_t(x), 4);
        }
        case ColumnType::Money: {
            if (auto *i = std::get_if<std::int64_t>(&v)) {
                // The bounds keep the multiplication from overflowing. For example, 12 becomes
                // Currency{120000}.
                if (*i > INT64_MAX / 10000 || *i < INT64_MIN / 10000) conversion(c, "amount out of range");
                v = Currency{*i * 10000};
            }
            if (!std::holds_alternative<Currency>(v)) conversion(c, "expects an amount");
            return littleEndian(std::uint64_t(std::get<Currency>(v).tenThousandths), 8);
        }
        case ColumnType::Float: {
            double d = floating();
            // Narrowing to float: a finite double that overflows to infinity is refused, and v
            // keeps the rounded value so the index key matches the stored bytes.
            float f = float(d);
            if (std::isinf(f) && !std::isinf(d)) conversion(c, "number out of range");
            v = double(f);
            return littleEndian(std::bit_cast<std::uint32_t>(f), 4);
        }
        case ColumnType::Double: return littleEndian(std::bit_cast<std::uint64_t>(floating()), 8);
        case ColumnType::DateTime: {
            // A plain double is taken as days since 1899-12-30 and rewrapped as DateTime.
            if (auto *d = std::get_if<double>(&v)) v = DateTime{*d};
            if (!std::holds_alternative<DateTime>(v)) conversion(c, "expects a date");
            return littleEndian(std::bit_cast<std::uint64_t>(std::get<DateTime>(v).days), 8);
        }
        case ColumnType::Text:
        case ColumnType::Memo: {
            if (!std::holds_alternative<std::string>(v)) conversion(c, "expects text");
            std::u16string s = utf16FromUtf8(std::get<std::string>(v));
            // The length is counted in UTF-16 code units, 2 bytes each, against the column's byte
            // length. For example, a length of 510 allows 255 units.
            if (c.type == ColumnType::Text && s.size() * 2 > c.length)
                throw Error(ErrorCode::TooLong, "column \"" + c.name + "\" holds at most "
                                                    + std::to_string(c.length / 2) + " characters");
            return textValueBytes(s, c.extraFlags & 0x01);
        }
        case ColumnType::Binary:
        case ColumnType::Ole: {
            if (!std::holds_alternative<Bytes>(v)) conversion(c, "expects bytes");
            const Bytes &b = std::get<Bytes>(v);
            // Only Binary is bounded here. Ole, like Memo, has no length limit beyond storeLong's.
            if (c.type == ColumnType::Binary && b.size() > c.length)
                throw Error(ErrorCode::TooLong, "column \"" + c.name + "\" value too long");
            return Buffer(b.begin(), b.end());
        }
        default: conversion(c, "type not supported");
        }
    }

    void addRow(BuildTable &t, Row values)
    {
        const auto &cols = t.layout.columns;
        // Fewer values than columns is allowed: the missing ones become default-constructed Values
        // through resize.
        if (values.size() > cols.size())
            throw Error(ErrorCode::Conversion, "row has more values than table \"" + t.layout.name + "\" has columns");
        values.resize(cols.size());
        // Saved so that a rejected row does not consume AutoNumber values. Both the exception path
        // and the row-size check restore it.
        std::uint32_t autoBefore = t.layout.lastAutoNumber;
        EncodedRow encoded(cols.size());
        try {
            for (std::size_t i = 0; i < cols.size(); ++i) encoded[i] = encodeValue(t, cols[i], values[i]);
            // Long values: inline when small and the row stays within a page.
            std::size_t rowSize = 2 + t.layout.fixedSize + (cols.size() + 7) / 8 + 4 + 2 * t.layout.varColumns;
            // The estimate counts the row header (2), fixed data, one null bit per column rounded
            // up to bytes (3 columns give 1 byte), 4 more bytes, and 2 bytes per variable column.
            // Each long column adds its 12-byte header plus its data when that data is 64 bytes or
            // less.
            for (std::size_t i = 0; i < cols.size(); ++i)
                if (encoded[i] && !cols[i].fixed())
                    rowSize += cols[i].isLong() ? 12 + (encoded[i]->size() <= kInlineLongMax ? encoded[i]->size() : 0)
                                                : encoded[i]->size();
            // Decided once for the whole row: if every small long value inline would overflow, all
            // of them go out of row.
            bool inlineAllowed = rowSize <= kMaxRowSize;
            for (std::size_t i = 0; i < cols.size(); ++i)
                if (encoded[i] && cols[i].isLong()) encoded[i] = storeLong(t, cols[i], *encoded[i], inlineAllowed);
        } catch (...) {
            t.layout.lastAutoNumber = autoBefore;
            throw;
        }
        Buffer row = encodeRow(t.layout, encoded);
        // The estimate above can differ from the encoded row, so the real size is checked again
        // before any data page is touched.
        if (row.size() > kMaxRowSize) {
            t.layout.lastAutoNumber = autoBefore;
            throw Error(ErrorCode::TooLong, "row too long for table \"" + t.layout.name + "\"");
        }
        // Only the last data page is tried. A row that does not fit starts a new page owned by
        // this table's TDEF.
        if (t.dataPages.empty() || !image.fits(t.dataPages.back(), row.size()))
            t.dataPages.push_back(image.newDataPage(t.tdefPage));
        std::uint32_t page = t.dataPages.back();
        std::uint8_t slot = image.addRow(page, row);
        // The row counts once it is on a page. Index entries below use the values as encodeValue
        // normalised them.
        ++t.layout.rowCount;
        for (std::size_t r = 0; r < t.layout.realIndexes.size(); ++r) {
            IndexEntry e;
            e.page = page;
            e.row = slot;
            // allNull stays true only if every key column of this index is null. finish lets such
            // entries repeat in a unique index.
            e.allNull = true;
            for (int col : t.layout.realIndexes[r].columns) {
                index::KeyColumn k;
                k.type = cols[col].type;
                index::appendKeyPart(k, values[col], e.key);
                if (!isNull(values[col])) e.allNull = false;
            }
            t.entries[r].push_back(std::move(e));
        }
    }

    void addCatalogRows()
    {
        BuildTable &objects = tables[0];
        BuildTable &aces = tables[1];
        auto object = [&](std::int64_t id, std::int64_t parent, const std::string &name, std::int64_t type,
                          std::int64_t flags, Value props = {}) {
            // Columns left unset (Database, Connect, ForeignName and others) stay null. Only Id,
            // ParentId, Name, Type, the two dates, Owner, Flags and LvProp (index 14) are filled.
            Row r(objects.layout.columns.size());
            r[0] = asLongId(id);
            r[1] = asLongId(parent);
            r[2] = name;
            r[3] = type;
            r[4] = DateTime{created};
            r[5] = DateTime{created};
            r[6] = kAdminSid;
            r[7] = asLongId(flags);
            r[14] = std::move(props);
            addRow(objects, r);
        };
        auto ace = [&](std::int64_t id, bool inheritable) {
            // Each catalog object gets one MSysACEs row with the same owner bytes and access mask.
            // Only the inheritable flag differs.
            addRow(aces, Row{asLongId(id), kAdminSid, std::int64_t(kFullAccess), inheritable});
        };
        object(kTablesId, kRootId, "Tables", 3, kSystemFlag);
        object(kDatabasesId, kRootId, "Databases", 3, kSystemFlag);
        object(kRelationshipsId, kRootId, "Relationships", 3, kSystemFlag);
        // The database object sits under Databases and carries the property blob from
        // databaseProperties.
        object(kMSysDbId, kDatabasesId, "MSysDb", 2, kSystemFlag, databaseProperties());
        for (std::int64_t id : {kTablesId, kDatabasesId, kRelationshipsId}) ace(id, true);
        ace(kMSysDbId, false);
        const char *containers[] = {"DataAccessPages", "Forms", "Modules", "Reports", "Scripts", "SysRel"};
        for (int i = 0; i < 6; ++i) {
            // Container ids 0x80000000 + i go through asLongId and are stored as negative Longs.
            object(0x80000000LL + i, kRootId, containers[i], 3, 0);
            ace(0x80000000LL + i, true);
        }
        // This covers the four system tables too, so each of them gets a catalog row whose Id is
        // its TDEF page. Only user tables get a Required property blob.
        for (std::size_t i = 0; i < tables.size(); ++i) {
            object(tables[i].tdefPage, tables[i].parentId, tables[i].layout.name, 1, tables[i].catalogFlags,
                   tables[i].layout.system ? Value{} : tableProperties(tables[i].layout));
            ace(tables[i].tdefPage, false);
        }
    }

    void finish()
    {
        // Catalog rows change the system tables, so they are added before
        // anything is laid out from the tables' state.
        addCatalogRows();
        for (BuildTable &t : tables) {
            for (std::size_t r = 0; r < t.entries.size(); ++r) {
                auto &entries = t.entries[r];
                // Ties on key are broken by page, then row, so the order and the index tree
                // written from it are the same on every run.
                std::sort(entries.begin(), entries.end(), [](const IndexEntry &a, const IndexEntry &b) {
                    if (a.key != b.key) return a.key < b.key;
                    return a.page != b.page ? a.page < b.page : a.row < b.row;
                });
                RealIndexLayout &real = t.layout.realIndexes[r];
                std::uint32_t distinct = 0;
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    bool same = i > 0 && entries[i].key == entries[i - 1].key;
                    if (!same) ++distinct;
                    // Two equal neighbours in a unique index (flag bit 0x01) are an error unless
                    // the later one is all null. For example, two rows with a null key pass, and
                    // two with key 5 do not.
                    if (same && (real.flags & 0x01) && !entries[i].allNull) {
                        std::string name;
                        for (const auto &l : t.layout.logicalIndexes)
                            if (l.realIndex == int(r)) name = l.name;
                        throw Error(ErrorCode::DuplicateKey, "index \"" + name + "\" of table \""
                                                                 + t.layout.name + "\" would hold a key twice");
                    }
                }
                // Counts distinct keys, with all-null entries included. For example, keys 1, 1, 2
                // give 2.
                real.uniqueKeys = distinct;
                std::vector<std::uint32_t> pages;
                // writeIndexTree returns the root page and fills `pages` with every page it used.
                // Those pages are sorted before they become the index's usage map.
                real.rootPage = image.writeIndexTree(t.tdefPage, entries, pages);
                std::sort(pages.begin(), pages.end());
                real.usageMap = image.addUsageMap(pages);
                entries.clear();
                entries.shrink_to_fit();
            }
            std::vector<std::uint32_t> withRoom;
            for (std::uint32_t p : t.dataPages)
                if (image.freeSpace(p) >= 64) withRoom.push_back(p);
            t.layout.ownedMap = image.addUsageMap(t.dataPages);
            t.layout.freeMap = image.addUsageMap(withRoom);
            for (auto &c : t.layout.columns) {
                if (!c.isLong()) continue;
                const auto &pages = t.lvalPages[c.number];
                std::vector<std::uint32_t> room;
                for (std::uint32_t p : pages)
                    if (image.freeSpace(p) >= 64) room.push_back(p);
                c.lvalOwnedMap = image.addUsageMap(pages);
                c.lvalFreeMap = image.addUsageMap(room);
            }
        }
        // TDEFs are written last, because tdefBuffer reads the roots, usage maps, key counts and
        // counters that the steps above filled in.
        for (const BuildTable &t : tables) image.writeTableDefinition(t.tdefPage, tdefBuffer(t.layout));
        writeGlobalMap(image);
        writeHeaderPage(image.page(0), created);
    }
};

DatabaseBuilder::DatabaseBuilder() : impl_(std::make_unique<Impl>()) {}
DatabaseBuilder::~DatabaseBuilder() = default;

void DatabaseBuilder::addTable(const TableDef &def)
{
    TableLayout layout = layoutUserTable(def);
    // The layout is built first, so an invalid definition is reported before a name clash.
    if (impl_->find(def.name)) throw Error(ErrorCode::Syntax, "table \"" + def.name + "\" already exists");
    std::uint32_t page = impl_->image.allocate();
    // The page is reserved and marked now so that its number can serve as the table's catalog Id.
    // The definition itself is written in finish.
    impl_->image.page(page)[0] = 0x02;
    impl_->add(std::move(layout), page, 0);
}

void DatabaseBuilder::addRow(const std::string &table, const Row &values)
{
    BuildTable *t = impl_->find(table);
    // System tables are reported as missing, so callers cannot add rows to the catalog.
    if (!t || t->layout.system) throw Error(ErrorCode::NoSuchTable, "no table \"" + table + "\"");
    impl_->addRow(*t, values);
}

void DatabaseBuilder::keepAutoNumber(const std::string &table, std::uint32_t last)
{
    BuildTable *t = impl_->find(table);
    if (!t || t->layout.system) throw Error(ErrorCode::NoSuchTable, "no table \"" + table + "\"");
    // The counter only grows: a value below the current one is ignored, and rows added later still
    // raise it.
    t->layout.lastAutoNumber = std::max(t->layout.lastAutoNumber, last);
}

namespace {

void writeAll(int fd, const std::vector<std::uint8_t> &bytes, const std::string &path)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A short write is followed by another write for the rest; EINTR retries the same call.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error(ErrorCode::Io, "cannot write " + path + ": " + std::strerror(errno));
        }
        done += std::size_t(n);
    }
    // The data must reach the disk before the caller renames the file into place.
    if (::fsync(fd) != 0) throw Error(ErrorCode::Io, "cannot sync " + path + ": " + std::strerror(errno));
}

} // namespace

void DatabaseBuilder::write(const std::string &path, bool overwrite)
{
    // An early check for a clearer error. The link below is what actually refuses an existing
    // target.
    if (!overwrite && ::access(path.c_str(), F_OK) == 0)
        throw Error(ErrorCode::Io, "refusing to overwrite existing file " + path);
    // finish runs once per builder, so a second write only serialises the same image again.
    if (!impl_->finished) {
        impl_->finished = true;
        impl_->finish();
    }
    std::vector<std::uint8_t> bytes;
    impl_->image.writeTo(bytes);

    // New name first, then a rename (or a link that refuses an existing
    // target), so the target is never seen half written.
    std::string tmp = path + ".tmp-XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    // mkstemp replaces the trailing XXXXXX with a unique suffix and creates the file, so the
    // temporary name sits in the target's directory.
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw Error(ErrorCode::Io, "cannot create " + path + ": " + std::strerror(errno));
    std::string tmpPath(name.data());
    try {
        // A file replaced keeps its owner and permissions.
        struct stat old;
        if (overwrite && ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
            // First tries the old owner and group, then the group alone. If both fail, the file
            // keeps the writer's own ownership.
            if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
                // Another user's file, and not our group: ours it becomes.
            }
            ::fchmod(fd, old.st_mode & 07777);
        } else {
            ::fchmod(fd, 0644);
        }
        writeAll(fd, bytes, path);
        // A failed close can report a failed write; fd is cleared first so the catch block does
        // not close it again.
        if (::close(fd) != 0) {
            fd = -1;
            throw Error(ErrorCode::Io, "cannot write " + path + ": " + std::strerror(errno));
        }
        fd = -1;
        // journal::pausePoint is called here, between the closed temporary file and the replace.
        journal::pausePoint("before-replace");
        if (overwrite) {
            // rename replaces any existing file in one step, and the temporary name is gone
            // afterwards.
            if (::rename(tmpPath.c_str(), path.c_str()) != 0)
                throw Error(ErrorCode::Io, "cannot create " + path + ": " + std::strerror(errno));
        } else {
            // link fails with EEXIST instead of replacing, so an existing target is never
            // overwritten; on success, the temporary name is removed below.
            if (::link(tmpPath.c_str(), path.c_str()) != 0) {
                int e = errno;
                if (e == EEXIST) throw Error(ErrorCode::Io, "refusing to overwrite existing file " + path);
                // File systems without hard links: rename, after a last check.
                if (::access(path.c_str(), F_OK) == 0)
                    throw Error(ErrorCode::Io, "refusing to overwrite existing file " + path);
                if (::rename(tmpPath.c_str(), path.c_str()) != 0)
                    throw Error(ErrorCode::Io, "cannot create " + path + ": " + std::strerror(errno));
            }
            ::unlink(tmpPath.c_str());
        }
    } catch (...) {
        // Closes the descriptor if it is still open and removes the temporary file, so a failure
        // leaves no half-written file under the target name.
        if (fd >= 0) ::close(fd);
        ::unlink(tmpPath.c_str());
        throw;
    }
}

void createDatabase(const std::string &path, const std::vector<TableDef> &tables, bool overwrite)
{
    // Builds a file holding only the tables' definitions and the catalog, with no user rows.
    DatabaseBuilder b;
    for (const auto &t : tables) b.addTable(t);
    b.write(path, overwrite);
}

} // namespace jet
