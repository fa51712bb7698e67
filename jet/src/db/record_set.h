// A navigable set of rows of one table.
//
// The set is filled lazily: rows are found (by a table scan, or from a list
// of candidate bookmarks an index gave) only as far as the cursor goes, and
// only bookmarks are kept. The current row is decoded on demand.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "catalog/tdef.h"
#include "db/database_impl.h"
#include "jet/recordset.h"
#include "row/table_scan.h"
#include "sql/filter.h"

namespace jet::db {

class TableRecordSet final : public RecordSet {
public:
    // `candidates`, when given, lists every row that can match, in table
    // order; otherwise the whole table is scanned.
    TableRecordSet(DatabaseImpl &db, std::string table,
                   std::shared_ptr<const catalog::TableDef> def, sql::Filter filter,
                   std::optional<std::vector<Bookmark>> candidates);

    const std::string &tableName() const override { return table_; }
    const std::vector<Column> &columns() const override { return columns_; }
    bool empty() override;
    bool bof() const override;
    bool eof() const override;
    void moveFirst() override;
    void moveLast() override;
    void moveNext() override;
    void movePrevious() override;
    const Row &current() override;
    Bookmark bookmark() const override;
    void moveTo(Bookmark b) override;
    void rowInserted(Bookmark b) override;
    void rowDeleted(Bookmark b) override;
    void rowUpdated(Bookmark b) override;

private:
    bool fetch();          // finds one more row; false when the set is complete
    void fetchAll();
    bool onRow() const { return !noRow_ && pos_ >= 0 && static_cast<std::size_t>(pos_) < rows_.size(); }

    DatabaseImpl &db_;
    std::string table_;
    std::shared_ptr<const catalog::TableDef> def_;
    std::vector<Column> columns_;
    sql::Filter filter_;
    std::optional<std::vector<Bookmark>> candidates_;
    std::size_t nextCandidate_ = 0;
    std::unique_ptr<row::TableScan> scan_;
    bool complete_ = false;

    std::vector<Bookmark> rows_;
    long pos_ = -1;          // -1 before first; rows_.size() after last
    bool noRow_ = false;     // the current row was deleted
    std::optional<Row> cached_;
    std::uint64_t cachedEpoch_ = 0;
};

} // namespace jet::db
