#include "data/recordsource.h"

#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "data/databaseregistry.h"
#include "data/recordview.h"
#include "data/refreshworker.h"

namespace orvane {

namespace {

[[noreturn]] void fail(jet::ErrorCode code, const char *text) { throw jet::Error(code, text); }

// Runs a write of the user's typing; any failure comes out as a
// RecordWriteError with the engine's code and text.
template <class Write>
auto writing(Write &&write) {
    try {
        return write();
    } catch (const RecordWriteError &) {
        throw;
    } catch (const jet::Error &e) {
        throw RecordWriteError(e.code(), e.text());
    }
}

// Numeric dates are read day first unless the user's locale writes the
// month first (the "C" locale counts as day first).
bool localeReadsDayFirst() {
    const QLocale locale;
    if (locale.language() == QLocale::C) return true;
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(QLatin1Char('d'));
    const qsizetype month = format.indexOf(QLatin1Char('M'));
    return !(day >= 0 && month >= 0 && month < day);
}

}  // namespace

// Where the open set stands. `index` is the row for Row, and the place the
// deleted row had for Deleted (the row after it now sits there).
enum class Pos { Bof, Row, Eof, Deleted };

struct OpenSet {
    std::shared_ptr<jet::Database> db;
    std::string table;
    jet::TableInfo info;  // the table's schema when the set was opened
    std::vector<jet::Bookmark> rows;
    Pos pos = Pos::Bof;
    int index = 0;
    // A new record is being added; pos/index keep the position it was
    // started from.
    bool adding = false;
    std::optional<jet::Bookmark> lastModified;
};

struct RecordSource::Impl {
    QString databaseName;
    QString selection;
    std::unique_ptr<OpenSet> set;
    RecordView *view = nullptr;
    // The current record as it was read when it was loaded (or last
    // written): another desk's change since then makes a write conflict.
    std::optional<jet::Row> shown;

    enum class Move { First, Last, Previous, Next };

    OpenSet &open() {
        if (!set) fail(jet::ErrorCode::NoCurrentRow, "the record source has no open set");
        return *set;
    }

    bool onRecord() const { return set && (set->adding || set->pos == Pos::Row); }

    // Whether the user typed into a box of the new record. A new record whose
    // only change is its author label, set by "Nouveau", holds nothing worth
    // storing.
    bool newRecordTyped() const { return view && view->typedInto(); }

    // Whether leaving the current record now would write it.
    bool hasPendingChanges() const {
        if (!onRecord()) return false;
        if (set->adding) return newRecordTyped();
        return view && view->changed();
    }

    // The changed boxes as field values (every bound box with `all`).
    jet::FieldValues pendingValues() const { return boxValues(false); }
    jet::FieldValues boxValues(bool all) const { return view ? view->values(all) : jet::FieldValues{}; }

    // Writes the changed boxes into the current record, if there is one
    // (rule 2). A new record with nothing typed into its boxes is
    // dropped. Throws, leaving everything as it was, when the engine refuses
    // the write.
    void writePending(const jet::FieldValues &values) {
        if (!onRecord()) return;
        writeCurrent(values);
        clearMarks();
    }

    // Once written, the boxes' values are no longer pending: should loading
    // the next record fail, they must not be written a second time (nor into
    // another record).
    void clearMarks() {
        if (view) view->clearMarks();
    }

    // Inserts the new record, or updates the existing one provided nobody
    // changed it since it was shown (else RecordWriteError: Conflict, or
    // NoCurrentRow when it was deleted). Nothing is written on a failure.
    void writeCurrent(const jet::FieldValues &values) {
        if (set->adding) {
            if (newRecordTyped()) {
                const jet::Bookmark b = writing([&] { return set->db->insert(set->table, values); });
                set->rows.push_back(b);
                set->lastModified = b;
            }
            set->adding = false;
        } else if (!values.empty()) {
            const jet::Bookmark b = set->rows[size_t(set->index)];
            writing([&] {
                if (shown)
                    set->db->updateIfUnchanged(set->table, b, *shown, values);
                else
                    set->db->update(set->table, b, values);
            });
            set->lastModified = b;
            rememberStored(b);
        }
    }

    // What a write just stored is what the next write must find.
    void rememberStored(jet::Bookmark b) {
        try {
            shown = set->db->read(set->table, b);
        } catch (const jet::Error &) {
            shown.reset();
        }
    }

    // Row index a move reaches from the current (or, while adding, the
    // remembered) position in a set of `count` rows; -1 before the start,
    // `count` after the end; nullopt when the move cannot be made.
    std::optional<int> target(Move m, int count) const {
        if (count == 0) return std::nullopt;
        const Pos pos = set->pos;
        const int i = set->index;
        switch (m) {
        case Move::First: return 0;
        case Move::Last: return count - 1;
        case Move::Next:
            if (pos == Pos::Eof) return std::nullopt;
            if (pos == Pos::Bof) return 0;
            if (pos == Pos::Deleted) return std::min(i, count);
            return i + 1;
        case Move::Previous:
            if (pos == Pos::Bof) return std::nullopt;
            if (pos == Pos::Eof) return count - 1;
            return i - 1;
        }
        return std::nullopt;
    }

    void place(int index) {
        const int count = int(set->rows.size());
        if (index < 0) {
            set->pos = Pos::Bof;
            set->index = -1;
        } else if (index >= count) {
            set->pos = Pos::Eof;
            set->index = count;
        } else {
            set->pos = Pos::Row;
            set->index = index;
        }
    }

    void move(Move m) {
        open();
        RefreshWorker::checkEngineFree();
        const jet::FieldValues values = pendingValues();
        const bool inserts = set->adding && newRecordTyped();
        const int count = int(set->rows.size()) + (inserts ? 1 : 0);
        // A new record is stored by whatever move leaves it; when the move
        // cannot be made from where the record was started (past the end,
        // on an empty selection), the stored record becomes current.
        std::optional<int> reached = target(m, count);
        if (!reached && !inserts) fail(jet::ErrorCode::NoCurrentRow, "no record to move to");
        writePending(values);
        int to = reached ? *reached : count - 1;
        std::optional<jet::Row> row;
        while (to >= 0 && to < int(set->rows.size())) {
            try {
                row = set->db->read(set->table, set->rows[size_t(to)]);
                break;
            } catch (const jet::Error &e) {
                if (e.code() != jet::ErrorCode::NoCurrentRow) throw;
            }
            // Deleted by another desk since the selection was made: the
            // next record in the same direction takes its place.
            set->rows.erase(set->rows.begin() + to);
            if (set->pos != Pos::Bof && to < set->index) --set->index;
            if (m == Move::Previous || m == Move::Last) --to;
        }
        place(to);
        load(row ? &*row : nullptr);
    }

    // Shows `row` (or empty boxes) and clears every changed mark.
    void load(const jet::Row *row) {
        if (view) view->load(row);
        if (row)
            shown = *row;
        else
            shown.reset();
    }

    void loadCurrent() {
        if (set && !set->adding && set->pos == Pos::Row) {
            const jet::Row row = set->db->read(set->table, set->rows[size_t(set->index)]);
            load(&row);
        } else {
            load(nullptr);
        }
    }

    void resolveColumns(const jet::TableInfo &table) {
        if (view) view->resolve(table);
    }
};

// ---------------------------------------------------------------------------

void OpenRecordset::AddNew() {
    auto &d = *owner_->d_;
    OpenSet &set = d.open();
    RefreshWorker::checkEngineFree();
    const jet::FieldValues values = d.pendingValues();
    const bool inserts = set.adding && d.newRecordTyped();
    d.writePending(values);
    if (inserts) d.place(int(set.rows.size()) - 1);  // the record just inserted
    set.adding = true;
    d.load(nullptr);
    emit owner_->recordLoaded();
}

void OpenRecordset::Delete() {
    auto &d = *owner_->d_;
    OpenSet &set = d.open();
    if (set.adding) {
        // A new record is not in the table yet: deleting it drops it, and
        // the record it was started from shows again.
        RefreshWorker::checkEngineFree();
        set.adding = false;
        d.loadCurrent();
        emit owner_->recordLoaded();
        return;
    }
    if (set.pos != Pos::Row) fail(jet::ErrorCode::NoCurrentRow, "no current record");
    RefreshWorker::checkEngineFree();
    const jet::Bookmark b = set.rows[size_t(set.index)];
    try {
        writing([&] {
            if (d.shown)
                set.db->removeIfUnchanged(set.table, b, *d.shown);
            else
                set.db->remove(set.table, b);
        });
    } catch (const RecordWriteError &e) {
        // Deleted by another desk already: it is gone, as the user wants.
        if (e.code() != jet::ErrorCode::NoCurrentRow) throw;
    }
    set.rows.erase(set.rows.begin() + set.index);
    set.pos = Pos::Deleted;
    d.load(nullptr);
    emit owner_->recordLoaded();
}

void OpenRecordset::MoveFirst() {
    owner_->d_->move(RecordSource::Impl::Move::First);
    emit owner_->recordLoaded();
}
void OpenRecordset::MoveLast() {
    owner_->d_->move(RecordSource::Impl::Move::Last);
    emit owner_->recordLoaded();
}
void OpenRecordset::MovePrevious() {
    owner_->d_->move(RecordSource::Impl::Move::Previous);
    emit owner_->recordLoaded();
}
void OpenRecordset::MoveNext() {
    owner_->d_->move(RecordSource::Impl::Move::Next);
    emit owner_->recordLoaded();
}

jet::Bookmark OpenRecordset::LastModified() const {
    const OpenSet &set = owner_->d_->open();
    if (!set.lastModified) fail(jet::ErrorCode::NoCurrentRow, "no record was written");
    return *set.lastModified;
}

jet::Bookmark OpenRecordset::Bookmark() const {
    const OpenSet &set = owner_->d_->open();
    if (set.adding || set.pos != Pos::Row) fail(jet::ErrorCode::NoCurrentRow, "no current record");
    return set.rows[size_t(set.index)];
}

void OpenRecordset::setBookmark(jet::Bookmark bookmark) {
    auto &d = *owner_->d_;
    OpenSet &set = d.open();
    auto known = [&] { return std::find(set.rows.begin(), set.rows.end(), bookmark); };
    if (known() == set.rows.end())
        fail(jet::ErrorCode::NoCurrentRow, "the bookmark names no record of this set");
    RefreshWorker::checkEngineFree();
    d.writePending(d.pendingValues());
    const int to = int(known() - set.rows.begin());
    const jet::Row row = set.db->read(set.table, bookmark);
    d.place(to);
    d.load(&row);
    emit owner_->recordLoaded();
}

bool OpenRecordset::bof() const {
    const OpenSet &set = owner_->d_->open();
    return set.rows.empty() || (!set.adding && set.pos == Pos::Bof);
}

bool OpenRecordset::eof() const {
    const OpenSet &set = owner_->d_->open();
    return set.rows.empty() || (!set.adding && set.pos == Pos::Eof);
}

int OpenRecordset::recordCount() const { return int(owner_->d_->open().rows.size()); }

// ---------------------------------------------------------------------------

RecordSource::RecordSource(QObject *parent)
    : QObject(parent), d_(std::make_unique<Impl>()), recordset_(this) {}

RecordSource::~RecordSource() = default;

QString RecordSource::databaseName() const { return d_->databaseName; }
void RecordSource::setDatabaseName(const QString &path) { d_->databaseName = path; }
QString RecordSource::recordSource() const { return d_->selection; }
void RecordSource::setRecordSource(const QString &selection) { d_->selection = selection; }

void RecordSource::Refresh() {
    // One refresh at a time: the engine is its worker's until it is done.
    RefreshWorker::checkEngineFree();
    // What the user typed goes in first; if it cannot, nothing changes.
    if (d_->set) d_->writePending(d_->pendingValues());

    d_->set.reset();
    d_->load(nullptr);
    emit recordLoaded();

    if (d_->databaseName.isEmpty()) fail(jet::ErrorCode::NotFound, "no database path");
    const QString path = d_->databaseName;
    auto job = std::make_shared<RefreshWorker>();
    job->file = path.toStdString();
    job->selection = d_->selection.toStdString();
    job->dayFirst = localeReadsDayFirst();
    job->opener = DatabaseRegistry::opener();
    job->db = DatabaseRegistry::find(path);

    const QPointer<RecordSource> alive(this);
    job->run();
    // Destroyed meanwhile (by a timer, say): nothing of it may be touched.
    if (!alive) fail(jet::ErrorCode::NoCurrentRow, "the record source was destroyed during its refresh");

    if (job->opened) DatabaseRegistry::share(path, job->db);
    if (job->error) std::rethrow_exception(job->error);
    auto set = std::make_unique<OpenSet>();
    set->db = job->db;
    set->table = job->table;
    set->info = std::move(job->info);
    set->rows = std::move(job->rows);
    d_->resolveColumns(set->info);

    d_->set = std::move(set);
    d_->place(job->first ? 0 : -1);
    d_->load(job->first ? &*job->first : nullptr);
    emit recordLoaded();
}

void RecordSource::UpdateRecord() {
    OpenSet &set = d_->open();
    if (!d_->onRecord()) fail(jet::ErrorCode::NoCurrentRow, "no current record");
    RefreshWorker::checkEngineFree();
    // A new record with nothing typed into it is not stored: it stays
    // current, empty, for the user to fill.
    if (set.adding && !d_->newRecordTyped()) return;
    const bool existing = !set.adding;
    d_->writeCurrent(d_->pendingValues());
    if (existing) set.lastModified = set.rows[size_t(set.index)];
    d_->clearMarks();
    d_->loadCurrent();
    emit recordLoaded();
}

void RecordSource::overwriteStored() {
    OpenSet &set = d_->open();
    if (set.adding || set.pos != Pos::Row) fail(jet::ErrorCode::NoCurrentRow, "no current record");
    RefreshWorker::checkEngineFree();
    const jet::FieldValues values = d_->boxValues(true);
    jet::Bookmark b = set.rows[size_t(set.index)];
    writing([&] {
        try {
            set.db->update(set.table, b, values);
        } catch (const jet::Error &e) {
            if (e.code() != jet::ErrorCode::NoCurrentRow) throw;
            // Deleted meanwhile: stored again, in the same place of the set.
            b = set.db->insert(set.table, values);
            set.rows[size_t(set.index)] = b;
        }
    });
    set.lastModified = b;
    d_->clearMarks();
    d_->loadCurrent();
    emit recordLoaded();
}

void RecordSource::reloadStored() {
    OpenSet &set = d_->open();
    if (set.adding || set.pos != Pos::Row) fail(jet::ErrorCode::NoCurrentRow, "no current record");
    RefreshWorker::checkEngineFree();
    try {
        const jet::Row row = set.db->read(set.table, set.rows[size_t(set.index)]);
        d_->load(&row);
    } catch (const jet::Error &e) {
        if (e.code() != jet::ErrorCode::NoCurrentRow) throw;
        set.rows.erase(set.rows.begin() + set.index);
        set.pos = Pos::Deleted;
        d_->load(nullptr);
    }
    emit recordLoaded();
}

OpenRecordset &RecordSource::Recordset() {
    d_->open();
    return recordset_;
}

void RecordSource::setDatabaseOpener(DatabaseOpener opener) { DatabaseRegistry::setOpener(std::move(opener)); }

void RecordSource::setView(RecordView *view) { d_->view = view; }
RecordView *RecordSource::view() const { return d_->view; }

bool RecordSource::isOpen() const { return d_->set != nullptr; }
bool RecordSource::hasCurrentRecord() const { return d_->onRecord(); }
bool RecordSource::isAddingNew() const { return d_->set && d_->set->adding; }
bool RecordSource::hasPendingChanges() const { return d_->hasPendingChanges(); }

}  // namespace orvane
