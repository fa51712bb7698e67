#include "data/recordsource.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPointer>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "data/schema.h"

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

QString toQString(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Every record source on the same file shares one open database, so that
// all writes to a file go through one engine object and one page cache
// (the three service sheets, the sale sheet and the maintenance lookup
// would otherwise each hold their own view of the same file). The file is
// closed when the last record source using it lets go. The registry is kept
// by the user-interface thread only; a refresh's worker opens a file the
// registry lacks and the refresh registers it afterwards.
std::map<QString, std::weak_ptr<jet::Database>> &sharedDatabases() {
    static std::map<QString, std::weak_ptr<jet::Database>> open;
    return open;
}

QString sharedKey(const QString &path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

RecordSource::DatabaseOpener &databaseOpener() {
    static RecordSource::DatabaseOpener opener;
    return opener;
}

// Opens a file for a record source (on any thread: it touches nothing shared).
std::shared_ptr<jet::Database> openDatabase(const RecordSource::DatabaseOpener &opener,
                                            const std::string &file, bool dayFirst) {
    auto open = [&](jet::OpenMode mode) {
        return opener ? opener(file, mode) : jet::Database::open(file, mode);
    };
    std::shared_ptr<jet::Database> db;
    try {
        db = open(jet::OpenMode::ReadWrite);
    } catch (const jet::Error &e) {
        // A file we may read but not write still shows its records; writes
        // then fail with the engine's ReadOnly.
        if (e.code() != jet::ErrorCode::ReadOnly && e.code() != jet::ErrorCode::Io &&
            e.code() != jet::ErrorCode::Locked)
            throw;
        db = open(jet::OpenMode::ReadOnly);
    }
    if (!db) throw jet::Error(jet::ErrorCode::Internal, "no database opened for " + file);
    jet::TextConversion conversion;
    conversion.dayFirst = dayFirst;
    db->setTextConversion(conversion);
    return db;
}

// Refreshes waiting for their worker (user-interface thread only). While
// one waits, the engine belongs to its worker: nothing else may call it.
int refreshesWaiting = 0;

void checkEngineFree() {
    if (refreshesWaiting > 0)
        fail(jet::ErrorCode::Locked, "the database is busy: a record source is refreshing");
}

// The busy cursor, shown at most once and restored when the guard ends.
class BusyCursor {
public:
    BusyCursor() = default;
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
    ~BusyCursor() {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    void show() {
        if (shown_ || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        shown_ = true;
    }

private:
    bool shown_ = false;
};

// Runs `work` (which must not throw) on a worker thread while this thread
// waits in a local event loop that leaves user input aside, showing the busy
// cursor once the wait passes RecordSource::kBusyCursorDelayMs. Returns only
// when `work` has ended: the loop also ends when the application quits, and
// the rest of the wait is then spent blocked. Without an application, or off
// its thread, `work` simply runs here.
void runAside(const std::function<void()> &work) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    ++refreshesWaiting;
    struct Leave {
        ~Leave() { --refreshesWaiting; }
    } leave;
    BusyCursor busy;
    QEventLoop loop;
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &delay, [&busy] { busy.show(); });
    std::thread worker;
    try {
        worker = std::thread([&work, &loop] {
            work();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error &) {
        work();  // no thread to be had: wait the old way
        return;
    }
    delay.start(RecordSource::kBusyCursorDelayMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Joining also hands everything the worker touched back to this thread.
    worker.join();
}

// The engine part of a refresh, done on its worker thread: opens the file
// unless it is open already, runs the selection, collects the bookmarks and
// reads the first record. The user-interface thread fills the inputs before
// and reads the results after; the worker touches nothing else.
struct RefreshJob {
    std::string file;
    std::string selection;
    bool dayFirst = true;
    RecordSource::DatabaseOpener opener;
    std::shared_ptr<jet::Database> db;  // the shared database, or null to open

    bool opened = false;  // `db` was opened by the job
    std::string table;
    jet::TableInfo info;
    std::vector<jet::Bookmark> rows;
    std::optional<jet::Row> first;
    std::exception_ptr error;

    void run() noexcept {
        try {
            if (!db) {
                db = openDatabase(opener, file, dayFirst);
                opened = true;
            }
            std::unique_ptr<jet::RecordSet> rs = db->query(selection);
            table = rs->tableName();
            info = db->table(table);
            if (!rs->empty()) {
                for (rs->moveFirst(); !rs->eof(); rs->moveNext()) rows.push_back(rs->bookmark());
            }
            if (!rows.empty()) first = db->read(table, rows.front());
        } catch (...) {
            error = std::current_exception();
        }
    }
};

}  // namespace

struct Binding {
    enum Kind { Line, Rich, Plain, Label };
    QPointer<QWidget> box;
    Kind kind = Line;
    QString field;
    int column = -1;       // column of the open table; -1 until resolved
    bool marked = false;   // changed mark of a text box
    QString loadedText;    // what a label was loaded with

    QString text() const {
        switch (kind) {
        case Line: return static_cast<QLineEdit *>(box.data())->text();
        case Rich: return static_cast<QTextEdit *>(box.data())->toPlainText();
        case Plain: return static_cast<QPlainTextEdit *>(box.data())->toPlainText();
        case Label: return static_cast<QLabel *>(box.data())->text();
        }
        return QString();
    }
    void setText(const QString &t) {
        switch (kind) {
        case Line: static_cast<QLineEdit *>(box.data())->setText(t); break;
        case Rich: static_cast<QTextEdit *>(box.data())->setPlainText(t); break;
        case Plain: static_cast<QPlainTextEdit *>(box.data())->setPlainText(t); break;
        case Label: static_cast<QLabel *>(box.data())->setText(t); break;
        }
        // A record shows from its first line. A box drawn shorter than a
        // line keeps the scrolling the user's typing gave it otherwise, and
        // the next record it shows would start below its visible part.
        if (multiLine())
            static_cast<QAbstractScrollArea *>(box.data())->verticalScrollBar()->setValue(0);
    }
    bool multiLine() const { return kind == Rich || kind == Plain; }
    bool changed() const {
        if (!box) return false;
        return kind == Label ? text() != loadedText : marked;
    }
};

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
    std::vector<std::unique_ptr<Binding>> bindings;
    bool loading = false;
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
    bool newRecordTyped() const {
        for (const auto &b : bindings)
            if (b->kind != Binding::Label && b->column >= 0 && b->changed()) return true;
        return false;
    }

    // Whether leaving the current record now would write it.
    bool hasPendingChanges() const {
        if (!onRecord()) return false;
        if (set->adding) return newRecordTyped();
        for (const auto &b : bindings)
            if (b->column >= 0 && b->changed()) return true;
        return false;
    }

    // The changed boxes as field values: text in the engine's UTF-8, an
    // emptied box as NULL, line breaks of multi-line boxes as CR LF.
    jet::FieldValues pendingValues() const { return boxValues(false); }

    // The values of the changed boxes, or of every bound box (`all`).
    jet::FieldValues boxValues(bool all) const {
        jet::FieldValues values;
        for (const auto &b : bindings) {
            if (!b->box || b->column < 0 || (!all && !b->changed())) continue;
            QString text = b->text();
            const jet::Column &column = set->info.columns[size_t(b->column)];
            if (b->multiLine()) {
                // Stored line breaks are CR LF, as other Windows programs
                // expect, unless that would no longer fit a text column.
                QString crlf = text;
                crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
                if (column.type != jet::ColumnType::Text || column.maxChars() <= 0 ||
                    crlf.size() <= column.maxChars())
                    text = crlf;
            }
            if (text.isEmpty())
                values[column.name] = std::nullopt;
            else
                values[column.name] = text.toStdString();
        }
        return values;
    }

    // Writes the changed boxes into the current record, if there is one
    // (binding rule 3). A new record with nothing typed into its boxes is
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
        for (const auto &b : bindings) {
            b->marked = false;
            if (b->kind == Binding::Label && b->box) b->loadedText = b->text();
        }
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
        checkEngineFree();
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
        loading = true;
        for (const auto &b : bindings) {
            if (!b->box) continue;
            QString text;
            if (row && b->column >= 0 && size_t(b->column) < row->size()) {
                if (const auto shown = jet::displayText((*row)[size_t(b->column)]))
                    text = toQString(*shown);
                if (b->multiLine()) text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            }
            b->setText(text);
            b->marked = false;
            if (b->kind == Binding::Label) b->loadedText = b->text();
        }
        if (row)
            shown = *row;
        else
            shown.reset();
        loading = false;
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
        for (const auto &b : bindings) {
            b->column = table.columnIndex(b->field.toStdString());
            if (b->box && b->column < 0)
                throw jet::Error(jet::ErrorCode::NoSuchColumn,
                                 "no field " + b->field.toStdString() + " in table " + table.name);
        }
    }
};

// ---------------------------------------------------------------------------

void OpenRecordset::AddNew() {
    auto &d = *owner_->d_;
    OpenSet &set = d.open();
    checkEngineFree();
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
        checkEngineFree();
        set.adding = false;
        d.loadCurrent();
        emit owner_->recordLoaded();
        return;
    }
    if (set.pos != Pos::Row) fail(jet::ErrorCode::NoCurrentRow, "no current record");
    checkEngineFree();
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
    checkEngineFree();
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
    checkEngineFree();
    // What the user typed goes in first; if it cannot, nothing changes.
    if (d_->set) d_->writePending(d_->pendingValues());

    d_->set.reset();
    d_->load(nullptr);
    emit recordLoaded();

    if (d_->databaseName.isEmpty()) fail(jet::ErrorCode::NotFound, "no database path");
    const QString key = sharedKey(d_->databaseName);
    auto job = std::make_shared<RefreshJob>();
    job->file = d_->databaseName.toStdString();
    job->selection = d_->selection.toStdString();
    job->dayFirst = localeReadsDayFirst();
    job->opener = databaseOpener();
    job->db = sharedDatabases()[key].lock();

    const QPointer<RecordSource> alive(this);
    runAside([job] { job->run(); });
    // Destroyed meanwhile (by a timer, say): nothing of it may be touched.
    if (!alive) fail(jet::ErrorCode::NoCurrentRow, "the record source was destroyed during its refresh");

    if (job->opened) sharedDatabases()[key] = job->db;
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
    checkEngineFree();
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
    checkEngineFree();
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
    checkEngineFree();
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

void RecordSource::setDatabaseOpener(DatabaseOpener opener) { databaseOpener() = std::move(opener); }

bool RecordSource::isOpen() const { return d_->set != nullptr; }
bool RecordSource::hasCurrentRecord() const { return d_->onRecord(); }
bool RecordSource::isAddingNew() const { return d_->set && d_->set->adding; }
bool RecordSource::hasPendingChanges() const { return d_->hasPendingChanges(); }

void RecordSource::bind(QWidget *box, const QString &field) {
    if (!box) return;
    for (const auto &b : d_->bindings) {
        if (b->box == box) {
            b->field = field;
            b->column = -1;
            return;
        }
    }
    auto b = std::make_unique<Binding>();
    b->box = box;
    b->field = field;
    Binding *raw = b.get();
    Impl *d = d_.get();
    auto mark = [d, raw] {
        if (!d->loading) raw->marked = true;
    };
    if (auto *line = qobject_cast<QLineEdit *>(box)) {
        raw->kind = Binding::Line;
        connect(line, &QLineEdit::textChanged, this, mark);
    } else if (auto *rich = qobject_cast<QTextEdit *>(box)) {
        raw->kind = Binding::Rich;
        connect(rich, &QTextEdit::textChanged, this, mark);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(box)) {
        raw->kind = Binding::Plain;
        connect(plain, &QPlainTextEdit::textChanged, this, mark);
    } else if (qobject_cast<QLabel *>(box)) {
        raw->kind = Binding::Label;
        // A field's text is shown as it is, never read as markup.
        static_cast<QLabel *>(box)->setTextFormat(Qt::PlainText);
        raw->loadedText = static_cast<QLabel *>(box)->text();
    } else {
        qWarning("RecordSource %s: %s cannot be bound", qPrintable(objectName()),
                 qPrintable(box->objectName()));
        return;
    }
    if (d_->set) {
        raw->column = d_->set->info.columnIndex(field.toStdString());
    }
    d_->bindings.push_back(std::move(b));
}

QStringList RecordSource::bindFields(QWidget *window, const TableInfo &table) {
    QStringList missing;
    for (const FieldInfo &f : table.fields) {
        QWidget *box = window->findChild<QWidget *>(f.box);
        if (box)
            bind(box, f.name);
        else
            missing << f.box;
    }
    return missing;
}

bool RecordSource::isChanged(const QWidget *box) const {
    for (const auto &b : d_->bindings)
        if (b->box == box) return b->changed();
    return false;
}

}  // namespace orvane
