/*
 * Holds the bookmarks of matching rows found so far, plus a cursor into them. fetch extends the
 * list one match at a time, from a table scan or an index's candidate list, so moves read only as
 * far as they need. The current row is decoded once and cached. The cache is dropped on any move,
 * on an update or delete notice for that row, or when the database's view epoch changes. Insert
 * and delete notices keep rows_ and pos_ in step with writes.
 */
#include "db/record_set.h"

#include <algorithm>

#include "row/row_layout.h"

namespace jet::db {

TableRecordSet::TableRecordSet(DatabaseImpl &db, std::string table,
                               std::shared_ptr<const catalog::TableDef> def, sql::Filter filter,
                               std::optional<std::vector<Bookmark>> candidates)
    : db_(db), table_(std::move(table)), def_(std::move(def)), filter_(std::move(filter)),
      candidates_(std::move(candidates))
{
    for (const auto &c : def_->columns)
        columns_.push_back(c.column);
    // Setting up the scan and the first fetch happen under one lock. When a first match exists the
    // cursor starts on it; otherwise it stays at -1.
    DatabaseImpl::ReadScope scope(db_);
    if (!candidates_)
        scan_ = std::make_unique<row::TableScan>(db_.pager(), *def_);
    if (fetch())
        pos_ = 0;
}

bool TableRecordSet::fetch()
{
    if (complete_)
        return false;
    DatabaseImpl::ReadScope scope(db_);
    page::Pager &pager = db_.pager();
    const Format f = pager.format();
    for (;;) {
        Bookmark b;
        util::ByteView bytes;
        page::PageRef keep;
        if (scan_) {
            if (!scan_->next())
                break;
            b = scan_->bookmark();
            bytes = scan_->row();
        } else {
            if (nextCandidate_ >= candidates_->size())
                break;
            b = (*candidates_)[nextCandidate_++];
            // A candidate whose row is gone is skipped. keep pins the page until the filter has
            // looked at the bytes.
            auto r = row::rowAtBookmark(pager, *def_, b, keep);
            if (!r)
                continue;
            bytes = *r;
        }
        // Rows from both sources are tested, because candidates can include rows the filter
        // rejects.
        if (filter_.matches(bytes, *def_, f, db_.textCodePage(), pager)) {
            rows_.push_back(b);
            return true;
        }
    }
    // Once the source is exhausted, the scan is freed and later calls return false at once.
    complete_ = true;
    scan_.reset();
    return false;
}

void TableRecordSet::fetchAll()
{
    // One scope around the loop takes the lock once for the whole fill.
    DatabaseImpl::ReadScope scope(db_);
    while (fetch()) {
    }
}

bool TableRecordSet::empty()
{
    return rows_.empty() && !fetch();
}

bool TableRecordSet::bof() const
{
    // Before-first, or an empty complete set, counts as bof. Right after deleting the current row,
    // the cursor is neither bof nor eof.
    return !noRow_ && (pos_ < 0 || (rows_.empty() && complete_));
}

bool TableRecordSet::eof() const
{
    // The max keeps pos_ of -1 from being cast to a huge size.
    return !noRow_ && complete_ && static_cast<std::size_t>(std::max(pos_, 0L)) >= rows_.size();
}

void TableRecordSet::moveFirst()
{
    noRow_ = false;
    cached_.reset();
    pos_ = (!rows_.empty() || fetch()) ? 0 : -1;
}

void TableRecordSet::moveLast()
{
    noRow_ = false;
    cached_.reset();
    fetchAll();
    pos_ = static_cast<long>(rows_.size()) - 1;
}

void TableRecordSet::moveNext()
{
    cached_.reset();
    if (noRow_) {
        noRow_ = false;  // pos_ already names the row after the deleted one
    } else if (pos_ < static_cast<long>(rows_.size())) {
        ++pos_;
    }
    // Fetches until pos_ names a found row or the set is complete, then clamps to one past the
    // end. Example: three rows, complete, pos_ 2 becomes 3, and eof is true.
    while (static_cast<std::size_t>(pos_) >= rows_.size() && fetch()) {
    }
    if (static_cast<std::size_t>(pos_) > rows_.size())
        pos_ = static_cast<long>(rows_.size());
}

void TableRecordSet::movePrevious()
{
    cached_.reset();
    noRow_ = false;
    if (pos_ >= 0)
        --pos_;
}

const Row &TableRecordSet::current()
{
    if (!onRow())
        throw Error(ErrorCode::NoCurrentRow, "no current row");
    DatabaseImpl::ReadScope scope(db_);
    // The epoch check drops a row decoded before another program changed the file.
    if (cached_ && cachedEpoch_ != db_.viewEpoch())
        cached_.reset();  // another program changed the file since
    if (!cached_) {
        cachedEpoch_ = db_.viewEpoch();
        auto row = db_.readRow(*def_, rows_[pos_]);
        if (!row)
            throw Error(ErrorCode::NoCurrentRow, "the current row was deleted");
        cached_ = std::move(*row);
    }
    return *cached_;
}

Bookmark TableRecordSet::bookmark() const
{
    if (!onRow())
        throw Error(ErrorCode::NoCurrentRow, "no current row");
    return rows_[pos_];
}

void TableRecordSet::moveTo(Bookmark b)
{
    for (;;) {
        // Searches the rows already found first, then fetches more until the bookmark appears or
        // the set is complete.
        auto it = std::find(rows_.begin(), rows_.end(), b);
        if (it != rows_.end()) {
            pos_ = it - rows_.begin();
            noRow_ = false;
            cached_.reset();
            return;
        }
        if (!fetch())
            throw Error(ErrorCode::NoCurrentRow, "the bookmarked row is not in this set");
    }
}

void TableRecordSet::rowInserted(Bookmark b)
{
    if (std::find(rows_.begin(), rows_.end(), b) != rows_.end())
        return;
    if (!complete_) {
        // Rows found later by the scan come before it; remember it at the end.
        fetchAll();
        if (std::find(rows_.begin(), rows_.end(), b) != rows_.end())
            return;
    }
    rows_.push_back(b);
}

void TableRecordSet::rowDeleted(Bookmark b)
{
    auto it = std::find(rows_.begin(), rows_.end(), b);
    if (it == rows_.end())
        return;
    long index = it - rows_.begin();
    rows_.erase(it);
    // Example: rows A B C with pos_ 1 on B; deleting B leaves A C with pos_ 1 naming C. noRow_
    // makes the next moveNext land on C instead of skipping it.
    if (index == pos_) {
        noRow_ = true;
        cached_.reset();
    } else if (index < pos_) {
        --pos_;
    }
}

void TableRecordSet::rowUpdated(Bookmark b)
{
    // An update changes neither membership nor order here; only the cached decoded row is dropped.
    if (onRow() && rows_[pos_] == b)
        cached_.reset();
}

} // namespace jet::db
