/*
 * Turns the application's schema tables into jet table definitions and fills them with generated
 * records to produce one database file. createDatabase walks the schema tables belonging to the
 * requested database, gets columns and indexes for each from tableDefinition, and asks a
 * DemoGenerator for the rows. Row values are laid out in the same field order tableDefinition uses
 * for columns, after a null for the autonumber id. All tables and rows are gathered in a builder
 * and written in a single call at the end.
 */
#include "mkdb.h"

#include "demodata.h"

namespace orvane::mkdb {

// Only the five listed tables have a serial field; any other table gets an empty string.
QString serialField(const TableInfo &table)
{
    static const char *const serials[][2] = {
        {"orvane2001", "numserieretour"}, {"tablep", "numseriepret"}, {"appels", "numdeserieAp"},
        {"location", "snloc"},            {"vente", "snvente"},
    };
    for (const auto &s : serials)
        if (table.name == QLatin1String(s[0])) return QString::fromLatin1(s[1]);
    return {};
}

jet::TableDef tableDefinition(const TableInfo &table)
{
    jet::TableDef def;
    def.name = table.name.toStdString();
    jet::ColumnDef id;
    id.name = "id";
    id.type = jet::ColumnType::Long;
    id.autoNumber = true;
    def.columns.push_back(id);
    for (const FieldInfo &f : table.fields) {
        jet::ColumnDef c;
        c.name = f.name.toStdString();
        if (f.multiLine) {
            c.type = jet::ColumnType::Memo;
        } else {
            c.type = jet::ColumnType::Text;
            // A text column's length in the file is counted in bytes at two per character, so
            // TEXT(255) shows as 510 in the fixture dumps.
            c.maxChars = f.kind == FieldKind::Author ? 50 : 255;
        }
        def.columns.push_back(c);
    }
    def.indexes.push_back({"PrimaryKey", {"id"}, true, true});
    auto addIndex = [&](const QString &field) {
        const FieldInfo *f = table.field(field);
        // MEMO fields get no index, and neither does a name that matches no field.
        if (!f || f->multiLine) return;
        def.indexes.push_back({f->name.toStdString(), {f->name.toStdString()}, false, false});
    };
    addIndex(table.searchField);
    addIndex(serialField(table));
    return def;
}

void createDatabase(DatabaseId database, const QString &path, const Options &options)
{
    jet::DatabaseBuilder builder;
    for (const TableInfo &t : schema::tables()) {
        if (t.database != database) continue;
        builder.addTable(tableDefinition(t));
        // --rows takes precedence over --demo; with neither the count is 0 and the table is
        // created empty.
        int count = options.rows > 0 ? options.rows : options.demo ? demoRowCount(t) : 0;
        DemoGenerator gen(t, count);
        for (int i = 0; i < count; ++i) {
            const Record r = gen.record(i);
            jet::Row row;
            // The id slot is left null so the autonumber fills it; every later value follows the
            // table's field order, matching the column order of tableDefinition.
            row.emplace_back(std::monostate{});
            for (const FieldInfo &f : t.fields) {
                const QString v = r.value(f.name);
                // A field missing from the record gives a default, null QString, so it is stored
                // as a null field and never as empty text.
                if (v.isNull())
                    row.emplace_back(std::monostate{});
                else
                    row.emplace_back(v.toStdString());
            }
            builder.addRow(t.name.toStdString(), row);
        }
    }
    // Throws when the file already exists and overwriting was not asked for.
    builder.write(path.toStdString(), options.overwrite);
}

} // namespace orvane::mkdb
