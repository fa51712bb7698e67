// Row writes and data-changing statements of the Database.
#include "convert/text_to_value.h"
#include "db/database_impl.h"
#include "write/dml.h"
#include "write/writer.h"

namespace jet::db {

write::Writer &DatabaseImpl::writer()
{
    if (mode_ != OpenMode::ReadWrite)
        throw Error(ErrorCode::ReadOnly, "the database is open read-only: " + path_);
    if (!writer_) writer_ = std::make_unique<write::Writer>(*pager_, path_);
    writer_->setTextConversion(conversion_);
    return *writer_;
}

void DatabaseImpl::afterWrite()
{
    // Pages were invalidated by the writer; definitions hold counters.
    catalog_->forgetDefinitions();
    infos_.clear();
}

Bookmark DatabaseImpl::insert(const std::string &table, const FieldValues &values)
{
    struct After { DatabaseImpl *d; ~After() { d->afterWrite(); } } after{this};
    return writer().insert(table, values);
}

void DatabaseImpl::update(const std::string &table, Bookmark row, const FieldValues &values)
{
    struct After { DatabaseImpl *d; ~After() { d->afterWrite(); } } after{this};
    writer().update(table, row, values);
}

void DatabaseImpl::remove(const std::string &table, Bookmark row)
{
    struct After { DatabaseImpl *d; ~After() { d->afterWrite(); } } after{this};
    writer().remove(table, row);
}

void DatabaseImpl::updateIfUnchanged(const std::string &table, Bookmark row, const Row &expected,
                                     const FieldValues &values)
{
    // TODO: compare inside the write lock.
    if (read(table, row) != expected)
        throw Error(ErrorCode::Conflict, "the row was changed by another program since it was read");
    update(table, row, values);
}

void DatabaseImpl::removeIfUnchanged(const std::string &table, Bookmark row, const Row &expected)
{
    if (read(table, row) != expected)
        throw Error(ErrorCode::Conflict, "the row was changed by another program since it was read");
    remove(table, row);
}

namespace {

Value dmlValue(const TableInfo &t, const std::string &column, const write::DmlValue &v, const TextConversion &conv,
               Format f)
{
    const int i = t.columnIndex(column);
    if (i < 0) throw Error(ErrorCode::NoSuchColumn, "no such column: " + column);
    const Column &c = t.columns[static_cast<std::size_t>(i)];
    switch (v.kind) {
    case write::DmlValue::Kind::Null: return Value{};
    case write::DmlValue::Kind::Boolean:
        if (c.type == ColumnType::Boolean) return v.text == "true";
        return convert::textToValue(c, v.text == "true" ? "-1" : "0", conv, f);
    default: return convert::textToValue(c, v.text, conv, f);
    }
}

} // namespace

std::int64_t DatabaseImpl::execute(const std::string &sql)
{
    if (!write::isDml(sql))
        throw Error(ErrorCode::Syntax, "expected INSERT, UPDATE or DELETE");
    const write::Dml d = write::parseDml(sql);
    write::Writer &w = writer();
    const TableInfo &info = table(d.table);
    const std::string tableName = info.name;
    write::ValueMap values;
    for (const auto &[col, v] : d.values) {
        const int i = info.columnIndex(col);
        if (i < 0) throw Error(ErrorCode::NoSuchColumn, "no such column: " + col);
        values[info.columns[static_cast<std::size_t>(i)].name] = dmlValue(info, col, v, conversion_, format());
    }
    struct After { DatabaseImpl *d; ~After() { d->afterWrite(); } } after{this};
    if (d.kind == write::Dml::Kind::Insert) {
        w.insertValues(tableName, values);
        return 1;
    }
    // The rows to change, found with the SELECT machinery.
    std::vector<Bookmark> rows;
    {
        auto rs = query("SELECT * FROM [" + tableName + "]" + (d.where.empty() ? "" : " WHERE " + d.where));
        if (!rs->empty())
            for (rs->moveFirst(); !rs->eof(); rs->moveNext()) rows.push_back(rs->bookmark());
    }
    if (rows.empty()) return 0;
    w.beginBatch(true);
    try {
        for (const Bookmark &b : rows) {
            if (d.kind == write::Dml::Kind::Update) w.updateValues(tableName, b, values);
            else w.remove(tableName, b);
        }
        w.commitBatch();
    } catch (...) {
        w.rollbackBatch();
        throw;
    }
    return static_cast<std::int64_t>(rows.size());
}

} // namespace jet::db
