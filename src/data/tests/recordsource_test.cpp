// The record source over copies of the fixture databases, with a minimal
// window whose boxes are bound to every field of one table.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "data/recordsource.h"
#include "data/schema.h"
#include "sheets/boundboxes.h"
#include "testsupport.h"

using namespace orvane;

namespace {

// Marker that storedRows puts in place of a NULL value, so a NULL can be compared like any stored
// text and is never confused with an empty string.
const QString kNull = QStringLiteral("<NULL>");

// A window with one box per field of `table`, named and sized as on its
// sheet: a plain-text box for multi-line fields, a label for the author.
class BoundWindow : public QWidget {
public:
    // Every box is created as a child before bindFields runs. bindFields looks the boxes up by
    // objectName under this window, so a box created after it would be reported in `missing` and
    // never shown or written.
    explicit BoundWindow(const TableInfo &table) {
        setObjectName(table.window);
        for (const FieldInfo &f : table.fields) {
            QWidget *box;
            // The author is shown, not typed, so it gets a label. The record tests set its text
            // directly instead of typing into it.
            if (f.kind == FieldKind::Author) {
                box = new QLabel(this);
            } else if (f.multiLine) {
                box = new QPlainTextEdit(this);
            } else {
                auto *line = new QLineEdit(this);
                // Carries over the field's typing limit, so a box here cuts long text exactly as
                // the sheet's box does.
                line->setMaxLength(f.maxLength);
                box = line;
            }
            // bindFields finds the box by this objectName, which must equal FieldInfo::box.
            box->setObjectName(f.box);
        }
        // The record source gets the objectName the sheet gives it, and BoundBoxes binds the boxes
        // to this source.
        source = new RecordSource(this);
        source->setObjectName(table.recordSource);
        boxes = new BoundBoxes(source, this);
        missing = boxes->bindFields(this, table);
    }

    // Reads whichever kind of box has that name. A name that matches no line edit, plain-text box
    // or label gives "<no box>", so a misspelled name makes a comparison fail instead of reading
    // as empty.
    QString text(const QString &box) const {
        QWidget *w = findChild<QWidget *>(box);
        if (auto *l = qobject_cast<QLineEdit *>(w)) return l->text();
        if (auto *p = qobject_cast<QPlainTextEdit *>(w)) return p->toPlainText();
        if (auto *l = qobject_cast<QLabel *>(w)) return l->text();
        return QStringLiteral("<no box>");
    }
    // True when no box shows text. Child widgets that are not boxes give "<no box>" and are
    // skipped. The tests use it to prove that no stale record stays visible after a failure, a
    // delete or a move past either end.
    bool allEmpty() const {
        for (QWidget *w : findChildren<QWidget *>())
            if (!text(w->objectName()).isEmpty() && text(w->objectName()) != "<no box>")
                return false;
        return true;
    }
    // nullptr when no child has that name.
    QWidget *box(const QString &name) const { return findChild<QWidget *>(name); }
    // Points the record source at `database` and `statement` and selects.
    void select(const QString &database, const QString &statement) {
        // Setting the file and the statement opens nothing. Only Refresh opens, and it may throw
        // jet::Error, which callers wrap in NO_THROW or FAILS_WITH.
        source->setDatabaseName(database);
        source->setRecordSource(statement);
        source->Refresh();
    }

    RecordSource *source;
    BoundBoxes *boxes;
    QStringList missing;  // boxes bindFields() did not find
};

// Replaces a box's text the way a user does: select all, delete, type.
void typeInto(QWidget *box, const QString &text) {
    // Ctrl+A then Delete empties the box through key events, so BoundBoxes sees the box as
    // changed. Empty text splits into one empty line, so the box is only cleared, which is what
    // emptiedBoxWritesNull relies on.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Each line after the first is preceded by a Return key press. For example, "A\nB" types
        // A, presses Return, then types B, which gives a line break in a plain-text box.
        if (i > 0) QTest::keyClick(box, Qt::Key_Return);
        orvane::test::typeText(box, lines[i]);
    }
}

// An unreadable file gives an empty array. The tests compare these bytes before and after to prove
// that nothing at all was written.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The stored rows of a table, read straight from the file: field -> display
// text, NULL as "<NULL>".
QList<QMap<QString, QString>> storedRows(const QString &path, const QString &table) {
    // Opens the file read-only on its own, apart from any record source, so it shows what is
    // really stored. Rows come in the order the query returns them.
    QList<QMap<QString, QString>> rows;
    auto db = jet::Database::open(path.toStdString(), jet::OpenMode::ReadOnly);
    auto rs = db->query(table.toStdString());
    // An empty result returns no rows before any move is made.
    if (rs->empty()) return rows;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        QMap<QString, QString> row;
        const jet::Row &values = rs->current();
        for (size_t i = 0; i < values.size(); ++i) {
            // An absent display text means NULL and becomes kNull.
            const auto text = jet::displayText(values[i]);
            row.insert(QString::fromStdString(rs->columns()[i].name),
                       text ? QString::fromStdString(*text) : kNull);
        }
        rows << row;
    }
    return rows;
}

// Runs f and returns the code of the jet::Error it throws. It returns ErrorCode(0) when nothing is
// thrown, and any other exception passes through. FAILS_WITH and the refusal tests rely on
// ErrorCode(0) meaning success.
jet::ErrorCode codeOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const jet::Error &e) {
        return e.code();
    }
    return jet::ErrorCode(0);
}

// A gate the test opens and closes: engine calls made behind it wait while
// it is closed (a minute at most, so that a refresh that blocks the test's
// own thread still ends, and fails its test).
class Gate {
public:
    // Closing affects only calls that reach pass() afterwards. A call already past the gate is not
    // stopped.
    void close() {
        std::lock_guard<std::mutex> lock(m_);
        open_ = false;
    }
    void open() {
        {
            std::lock_guard<std::mutex> lock(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    // The call counts itself as waiting before it blocks, so someoneWaits() tells the test that an
    // engine call has reached the gate. wait_for with a predicate returns either when the gate
    // opens or after one minute, and the call goes on in both cases.
    void pass() {
        std::unique_lock<std::mutex> lock(m_);
        ++waiting_;
        cv_.wait_for(lock, std::chrono::minutes(1), [this] { return open_; });
        --waiting_;
    }
    // Read under the same mutex as pass(), because pass() may run on another thread.
    bool someoneWaits() {
        std::lock_guard<std::mutex> lock(m_);
        return waiting_ > 0;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    // The gate starts open, so calls pass until a test closes it.
    bool open_ = true;
    // Number of calls currently blocked in pass().
    int waiting_ = 0;
};

// The engine's database with its selections made to wait at a gate, as on a
// slow disk: a refresh takes exactly as long as the test wants.
class GatedDatabase : public jet::Database {
public:
    // The wrapper owns the real database and shares the gate with SlowDisk and the test.
    GatedDatabase(std::unique_ptr<jet::Database> base, std::shared_ptr<Gate> gate)
        : base_(std::move(base)), gate_(std::move(gate)) {}
    jet::Format format() const override { return base_->format(); }
    int codePage() const override { return base_->codePage(); }
    std::uint8_t engineByte() const override { return base_->engineByte(); }
    std::string path() const override { return base_->path(); }
    bool writable() const override { return base_->writable(); }
    std::vector<std::string> tableNames(bool includeSystem) const override {
        return base_->tableNames(includeSystem);
    }
    const jet::TableInfo &table(const std::string &name) const override { return base_->table(name); }
    // Only selections go through the gate. Every other member forwards straight to base_, so
    // writes and reads by bookmark are never delayed.
    std::unique_ptr<jet::RecordSet> query(const std::string &sql) override {
        // The wait happens on whatever thread runs the query. If that is the test's own thread,
        // nothing can open the gate, and the one-minute limit is what ends the wait.
        gate_->pass();
        return base_->query(sql);
    }
    std::unique_ptr<jet::RecordSet> openTable(const std::string &name) override {
        return base_->openTable(name);
    }
    std::int64_t execute(const std::string &sql) override { return base_->execute(sql); }
    jet::Bookmark insert(const std::string &table, const jet::FieldValues &values) override {
        return base_->insert(table, values);
    }
    void update(const std::string &table, jet::Bookmark row, const jet::FieldValues &values) override {
        base_->update(table, row, values);
    }
    void remove(const std::string &table, jet::Bookmark row) override { base_->remove(table, row); }
    void updateIfUnchanged(const std::string &table, jet::Bookmark row, const jet::Row &expected,
                           const jet::FieldValues &values) override {
        base_->updateIfUnchanged(table, row, expected, values);
    }
    void removeIfUnchanged(const std::string &table, jet::Bookmark row, const jet::Row &expected) override {
        base_->removeIfUnchanged(table, row, expected);
    }
    jet::Row read(const std::string &table, jet::Bookmark row) override { return base_->read(table, row); }
    void setTextConversion(const jet::TextConversion &c) override { base_->setTextConversion(c); }

private:
    std::unique_ptr<jet::Database> base_;
    std::shared_ptr<Gate> gate_;
};

// While it lives, record sources open their files on a slow disk: through
// a GatedDatabase, or (unreadable) failing with Corrupt once past the gate.
struct SlowDisk {
    // The gate is shared with the opener lambda, so it stays alive for as long as the installed
    // opener can use it.
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    explicit SlowDisk(bool unreadable = false) {
        // The opener is replaced for every record source in the process until the destructor
        // resets it. A SlowDisk must therefore live exactly as long as the delay is wanted.
        RecordSource::setDatabaseOpener(
            [gate = gate, unreadable](const std::string &path,
                                      jet::OpenMode mode) -> std::unique_ptr<jet::Database> {
                // An unreadable file waits at the gate and then fails, so the failure arrives only
                // after a delay the test controls, like a slow read.
                if (unreadable) {
                    gate->pass();
                    throw jet::Error(jet::ErrorCode::Corrupt, "unreadable page");
                }
                return std::make_unique<GatedDatabase>(jet::Database::open(path, mode), gate);
            });
    }
    // An empty function puts back the default opener.
    ~SlowDisk() { RecordSource::setDatabaseOpener({}); }
};

bool busyCursorShown() {
    // True only when the topmost override cursor is the wait cursor. Any other override, or none,
    // gives false.
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// Calls `tick` every few milliseconds while it lives (also during a wait in
// a local event loop, which is what it is for).
class Ticker {
public:
    explicit Ticker(std::function<void()> tick, int interval = 5) {
        // The timer uses itself as the connection context, so the tick stops when the Ticker is
        // destroyed. It fires from whatever event loop runs, including a local one inside a
        // refresh, which is how the tests act while a call has not yet returned.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(tick));
        // An interval of 0 fires on each pass of the event loop.
        timer_.start(interval);
    }

private:
    QTimer timer_;
};

// A window that counts its paintings.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    // Only counts the event and draws nothing. A rise in the count proves the event loop delivered
    // a paint.
    void paintEvent(QPaintEvent *) override { ++paints; }
};

}  // namespace

// On a jet::Error, QFAIL reports the statement's text, the error code's name and its message, and
// leaves the test function. The do/while(0) wrapper makes the macro a single statement.
#define NO_THROW(statement)                                 \
    do {                                                    \
        try {                                               \
            statement;                                      \
        } catch (const jet::Error &e) {                     \
            QFAIL(qPrintable(QString("%1 threw %2: %3")     \
                                 .arg(#statement)           \
                                 .arg(jet::errorCodeName(e.code())) \
                                 .arg(e.what())));          \
        }                                                   \
    } while (0)

// A statement that succeeds gives ErrorCode(0) and so fails the comparison, as does one that fails
// with a different code.
#define FAILS_WITH(statement, expected) QCOMPARE(codeOf([&] { statement; }), expected)

// Each test function, and each data row, runs on fresh copies made by init(), so writes never
// carry over from one test to the next.
class RecordSourceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void doesNotOpenByItself();
    void refreshFailures_data();
    void refreshFailures();
    void navigationAtBothEnds();
    void searchWithApostrophe();

    void addNewThenMoveInsertsWithAuthor();
    void updateRecordThenBookmarkShowsInserted();
    void updateRecordKeepsExistingRecord();
    void deleteThenMovePrevious();
    void emptySelection_data();
    void emptySelection();
    void refreshWritesTypedValuesFirst();
    void emptiedBoxWritesNull();
    void textThatDoesNotConvert();
    void twoSourcesOnOneFile();

    void openingRefusedForWriting_data();
    void openingRefusedForWriting();
    void slowRefreshShowsBusyCursor();
    void slowRefreshFailures_data();
    void slowRefreshFailures();
    void quickRefreshLeavesCursorAlone();
    void engineRefusedDuringRefresh();
    void ownerDestroyedDuringRefresh();

private:
    // Copies a fixture file into the temporary folder and returns the writable copy's path.
    QString copyOf(const QString &folder, const QString &file);
    // Replaced in init(). Destroying the previous QTemporaryDir removes that folder and the copies
    // in it.
    std::unique_ptr<QTemporaryDir> tmp_;
    // Path of this test's copy of the "plain" service file.
    QString service_;
};

void RecordSourceTest::initTestCase() {
    // French is the default locale for every test. Under this locale the date test expects
    // "03/04/2001" to be read day first.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}

QString RecordSourceTest::copyOf(const QString &folder, const QString &file) {
    // ORVANE_TESTDATA is a string literal joined at compile time to the fixture folder.
    const QString from = QStringLiteral(ORVANE_TESTDATA "/fixtures/orvane/") + folder + "/" + file;
    // The copy's name includes the folder, so the "plain" and "typed" copies of the same file name
    // never overwrite each other.
    const QString to = tmp_->filePath(folder + "-" + file);
    // QFile::copy refuses to overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(to);
    // Without the fixture no test can run, so a failed copy aborts the whole run.
    if (!QFile::copy(from, to)) qFatal("cannot copy %s", qPrintable(from));
    // Owner read and write are set, so the copy can be written whatever permissions the fixture
    // file has.
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return to;
}

void RecordSourceTest::init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    service_ = copyOf("plain", "orvane2001v3.mdb");
}

// Sheet numbers follow the schema's active-sheet order: 1 is the loan table and 0 the return
// table. The dereference relies on tableForSheet being non-null for 0 to 4.
static const TableInfo &loans() { return *schema::tableForSheet(1); }
static const TableInfo &returns() { return *schema::tableForSheet(0); }

void RecordSourceTest::doesNotOpenByItself() {
    BoundWindow w(loans());
    QVERIFY2(w.missing.isEmpty(), qPrintable(w.missing.join(' ')));
    // Also checks that every box listed for the return sheet is found, since the other tests bind
    // both tables.
    QVERIFY2(BoundWindow(returns()).missing.isEmpty(), "a return box is not bound");
    w.source->setDatabaseName(service_);
    w.source->setRecordSource(schema::initialSelection(loans()));
    w.show();
    // Showing the window and running pending events must still not open the file.
    QCoreApplication::processEvents();
    QVERIFY(!w.source->isOpen());
    QVERIFY(!w.source->hasCurrentRecord());
    // Before opening, Recordset() fails with NoCurrentRow instead of handing out an empty record
    // set.
    FAILS_WITH(w.source->Recordset(), jet::ErrorCode::NoCurrentRow);
    FAILS_WITH(w.source->UpdateRecord(), jet::ErrorCode::NoCurrentRow);
    QVERIFY(w.allEmpty());
    // Opening is explicit, with the table name alone as selection.
    NO_THROW(w.source->Refresh());
    QCOMPARE(w.text("numaccordS2"), QStringLiteral("P01-011"));
}

void RecordSourceTest::refreshFailures_data() {
    // Any other value keeps the path that select() set, the service copy.
    QTest::addColumn<QString>("path");  // "" empty, "missing" a file that does not exist
    QTest::addColumn<QString>("selection");
    QTest::addColumn<int>("code");
    QTest::newRow("empty path") << "" << "SELECT * FROM tablep " << int(jet::ErrorCode::NotFound);
    QTest::newRow("missing file") << "missing" << "SELECT * FROM tablep "
                                  << int(jet::ErrorCode::NotFound);
    QTest::newRow("unknown table") << "service" << "SELECT * FROM pret "
                                   << int(jet::ErrorCode::NoSuchTable);
    QTest::newRow("unknown field") << "service" << "SELECT * FROM tablep WHERE client='x'"
                                   << int(jet::ErrorCode::NoSuchColumn);
    QTest::newRow("not SQL") << "service" << "SELECT * FROM tablep WHERE clientp='x"
                             << int(jet::ErrorCode::Syntax);
    // The selection lacks a field the window binds.
    QTest::newRow("bound field missing") << "service" << "SELECT * FROM appels "
                                         << int(jet::ErrorCode::NoSuchColumn);
}

void RecordSourceTest::refreshFailures() {
    QFETCH(QString, path);
    QFETCH(QString, selection);
    QFETCH(int, code);
    BoundWindow w(loans());
    // A good selection is opened first, so the failing refresh has shown text to clear.
    NO_THROW(w.select(service_, schema::wholeTableStatement(loans())));
    QVERIFY(!w.allEmpty());

    if (path == "missing")
        w.source->setDatabaseName(tmp_->filePath("absent.mdb"));
    else if (path.isEmpty())
        w.source->setDatabaseName(QString());
    w.source->setRecordSource(selection);
    FAILS_WITH(w.source->Refresh(), jet::ErrorCode(code));
    // Nothing is left open and nothing stale is shown.
    QVERIFY(!w.source->isOpen());
    QVERIFY(w.allEmpty());
    FAILS_WITH(w.source->Recordset(), jet::ErrorCode::NoCurrentRow);
    // A failing refresh on a missing file must not create that file.
    QVERIFY(!QFile::exists(tmp_->filePath("absent.mdb")));
}

void RecordSourceTest::navigationAtBothEnds() {
    const QByteArray before = fileBytes(service_);
    BoundWindow w(loans());
    NO_THROW(w.select(service_, schema::wholeTableStatement(loans())));
    // The reference stays valid across the moves below, and every move updates the boxes.
    OpenRecordset &rs = w.source->Recordset();
    // The loan table of the plain fixture holds 24 records, which the later counts build on: 25
    // after one insert, 22 after two deletes.
    QCOMPARE(rs.recordCount(), 24);
    QCOMPARE(w.text("numaccordS2"), QStringLiteral("P01-011"));
    QCOMPARE(w.text("utilp"), QStringLiteral("jplambert"));
    // Multi-line text shows its lines; single-line boxes keep the text.
    QVERIFY(w.text("clientS2").startsWith(QStringLiteral("Librairie C\u00f4t\u00e9 Cour\n3, rue")));
    // Filling boxes from a record does not mark them changed, so browsing stores nothing.
    QVERIFY(!w.boxes->isChanged(w.box("utilp")));
    QVERIFY(!w.boxes->isChanged(w.box("clientS2")));

    NO_THROW(rs.MoveNext());
    QCOMPARE(w.text("numaccordS2"), QStringLiteral("P01-015"));
    NO_THROW(rs.MoveLast());
    QCOMPARE(w.text("numaccordS2"), QStringLiteral("P02-084"));
    QVERIFY(!rs.eof());

    // On past the end: no record, empty boxes; once more fails.
    NO_THROW(rs.MoveNext());
    // One step past the last record sets eof with no current record. A second step fails, while
    // MovePrevious comes back to the last record.
    QVERIFY(rs.eof());
    QVERIFY(!w.source->hasCurrentRecord());
    QVERIFY(w.allEmpty());
    FAILS_WITH(rs.Bookmark(), jet::ErrorCode::NoCurrentRow);
    FAILS_WITH(rs.MoveNext(), jet::ErrorCode::NoCurrentRow);
    NO_THROW(rs.MovePrevious());
    QCOMPARE(w.text("numaccordS2"), QStringLiteral("P02-084"));

    // Back before the start, the same.
    NO_THROW(rs.MoveFirst());
    NO_THROW(rs.MovePrevious());
    // The same rule holds before the first record: bof is set, the boxes are empty, and only
    // MoveNext returns.
    QVERIFY(rs.bof());
    QVERIFY(w.allEmpty());
    FAILS_WITH(rs.MovePrevious(), jet::ErrorCode::NoCurrentRow);
    NO_THROW(rs.MoveNext());
    QCOMPARE(w.text("numaccordS2"), QStringLiteral("P01-011"));

    // Browsing writes nothing.
    QCOMPARE(fileBytes(service_), before);
}

// The typed name is a literal: an apostrophe in it finds that client.
void RecordSourceTest::searchWithApostrophe() {
    BoundWindow w(returns());
    NO_THROW(w.select(service_, schema::searchStatement(returns(), QStringLiteral("L'Atelier du Son"))));
    QCOMPARE(w.source->Recordset().recordCount(), 4);
    QCOMPARE(w.text("clientS1"), QStringLiteral("L'Atelier du Son"));
    QCOMPARE(w.text("accordS1"), QStringLiteral("A01-018"));

    // The text that would widen the WHERE clause is taken as one whole client name, so it finds no
    // record instead of every record.
    w.source->setRecordSource(schema::searchStatement(returns(), QStringLiteral("x' OR 'a'='a")));
    NO_THROW(w.source->Refresh());
    QCOMPARE(w.source->Recordset().recordCount(), 0);
}

void RecordSourceTest::addNewThenMoveInsertsWithAuthor() {
    BoundWindow w(loans());
    NO_THROW(w.select(service_, schema::wholeTableStatement(loans())));
    OpenRecordset &rs = w.source->Recordset();
    NO_THROW(rs.MoveNext());  // on P01-015

    // AddNew clears the boxes for the new record and remembers the current one, the second record.
    NO_THROW(rs.AddNew());
    QVERIFY(w.source->isAddingNew());
    QVERIFY(w.allEmpty());
    typeInto(w.box("numaccordS2"), QStringLiteral("P03-001"));
    typeInto(w.box("clientS2"), QStringLiteral("Caf\u00e9 du Port\nQuai Rambaud"));
    // The author is a label, so its text is set directly.
    qobject_cast<QLabel *>(w.box("utilp"))->setText(QStringLiteral("sylvie"));
    // The move first inserts the new record and then steps back from the remembered second record,
    // landing on the first.
    NO_THROW(rs.MovePrevious());
    // The move is made from the record current before the new one.
    QCOMPARE(w.text("numaccordS2"), QStringLiteral("P01-011"));

    const auto rows = storedRows(service_, "tablep");
    QCOMPARE(rows.size(), 25);
    const auto &added = rows.last();
    QCOMPARE(added["naccordp"], QStringLiteral("P03-001"));
    QCOMPARE(added["nomauteurp"], QStringLiteral("sylvie"));
    // A line break typed in a plain-text box is stored as CR LF.
    QCOMPARE(added["clientp"], QStringLiteral("Caf\u00e9 du Port\r\nQuai Rambaud"));
    QCOMPARE(added["dateenvoip"], kNull);  // untouched boxes write nothing
    QCOMPARE(added["emetteurp"], kNull);

    // The inserted record comes last in the whole-table selection, which now counts 25.
    NO_THROW(rs.MoveLast());
    QCOMPARE(w.text("numaccordS2"), QStringLiteral("P03-001"));
    QCOMPARE(w.text("utilp"), QStringLiteral("sylvie"));
    QCOMPARE(rs.recordCount(), 25);
}

void RecordSourceTest::updateRecordThenBookmarkShowsInserted() {
    BoundWindow w(loans());
    NO_THROW(w.select(service_, schema::wholeTableStatement(loans())));
    OpenRecordset &rs = w.source->Recordset();
    // Before any write there is no last-modified bookmark.
    FAILS_WITH(rs.LastModified(), jet::ErrorCode::NoCurrentRow);

    NO_THROW(rs.AddNew());
    typeInto(w.box("numaccordS2"), QStringLiteral("P03-002"));
    qobject_cast<QLabel *>(w.box("utilp"))->setText(QStringLiteral("marc"));
    // UpdateRecord inserts the new record and returns to the record that was current before
    // AddNew, here the first.
    NO_THROW(w.source->UpdateRecord());
    // Back on the record current before the new one...
    QVERIFY(!w.source->isAddingNew());
    QCOMPARE(w.text("numaccordS2"), QStringLiteral("P01-011"));
    // ...and the bookmark of the last write shows the inserted record.
    NO_THROW(rs.setBookmark(rs.LastModified()));
    QCOMPARE(w.text("numaccordS2"), QStringLiteral("P03-002"));
    QCOMPARE(w.text("utilp"), QStringLiteral("marc"));
    QCOMPARE(rs.Bookmark(), rs.LastModified());
    QCOMPARE(storedRows(service_, "tablep").last()["naccordp"], QStringLiteral("P03-002"));
}

void RecordSourceTest::updateRecordKeepsExistingRecord() {
    BoundWindow w(loans());
    NO_THROW(w.select(service_, schema::wholeTableStatement(loans())));
    OpenRecordset &rs = w.source->Recordset();
    // On the second record, whose bookmark must survive the write.
    NO_THROW(rs.MoveNext());
    const jet::Bookmark second = rs.Bookmark();
    // The box name is used as the sheet spells it; it is bound to the field parquip.
    typeInto(w.box("parqiuS2"), QStringLiteral("Karim"));
    QVERIFY(w.boxes->isChanged(w.box("parqiuS2")));
    // Writing an existing record keeps the position, and LastModified becomes that record's
    // bookmark.
    NO_THROW(w.source->UpdateRecord());
    QCOMPARE(rs.Bookmark(), second);
    QCOMPARE(rs.LastModified(), second);
    // After the write the box counts as unchanged again, so the next move writes nothing more.
    QVERIFY(!w.boxes->isChanged(w.box("parqiuS2")));
    QCOMPARE(w.text("parqiuS2"), QStringLiteral("Karim"));

    const auto rows = storedRows(service_, "tablep");
    QCOMPARE(rows[1]["parquip"], QStringLiteral("Karim"));
    QCOMPARE(rows[1]["naccordp"], QStringLiteral("P01-015"));
    // Fields not typed in keep their stored text, line breaks included.
    QVERIFY(rows[1]["clientp"].contains(QStringLiteral("L'Escale\r\nA\u00e9roport")));
    // Updating in place adds no row.
    QCOMPARE(rows.size(), 24);
}

void RecordSourceTest::deleteThenMovePrevious() {
    BoundWindow w(loans());
    NO_THROW(w.select(service_, schema::wholeTableStatement(loans())));
    OpenRecordset &rs = w.source->Recordset();
    NO_THROW(rs.MoveNext());
    NO_THROW(rs.MoveNext());
    QCOMPARE(w.text("numaccordS2"), QStringLiteral("P01-018"));
    // Typing on a record that is then deleted is discarded, not written.
    typeInto(w.box("parqiuS2"), QStringLiteral("dropped with the record"));

    // After a delete there is no current record until a move. Delete and UpdateRecord fail with
    // NoCurrentRow until then.
    NO_THROW(rs.Delete());
    QVERIFY(!w.source->hasCurrentRecord());
    QVERIFY(w.allEmpty());
    FAILS_WITH(rs.Delete(), jet::ErrorCode::NoCurrentRow);
    FAILS_WITH(w.source->UpdateRecord(), jet::ErrorCode::NoCurrentRow);
    // Moving back from the deleted third record lands on the second.
    NO_THROW(rs.MovePrevious());
    QCOMPARE(w.text("numaccordS2"), QStringLiteral("P01-015"));

    // Deleting the first record leaves none current after MovePrevious;
    // MoveNext from there gives the record that followed it.
    NO_THROW(rs.MoveFirst());
    NO_THROW(rs.Delete());
    NO_THROW(rs.MovePrevious());
    QVERIFY(rs.bof());
    QVERIFY(w.allEmpty());
    NO_THROW(rs.MoveNext());
    QCOMPARE(w.text("numaccordS2"), QStringLiteral("P01-015"));
    // 24 records minus the two deleted gives 22.
    QCOMPARE(rs.recordCount(), 22);

    const auto rows = storedRows(service_, "tablep");
    QCOMPARE(rows.size(), 22);
    for (const auto &row : rows) {
        QVERIFY(row["naccordp"] != "P01-011");
        QVERIFY(row["naccordp"] != "P01-018");
    }
}

void RecordSourceTest::emptySelection_data() {
    // True stores the new record with a move; false stores it with UpdateRecord.
    QTest::addColumn<bool>("byMove");
    QTest::newRow("stored by a move") << true;
    QTest::newRow("stored by UpdateRecord") << false;
}

void RecordSourceTest::emptySelection() {
    QFETCH(bool, byMove);
    BoundWindow w(loans());
    // No stored loan has this client, so the selection is empty.
    NO_THROW(w.select(service_, schema::searchStatement(loans(), QStringLiteral("Personne"))));
    OpenRecordset &rs = w.source->Recordset();
    // An empty selection is at bof and eof at once. Every move and write fails until AddNew.
    QVERIFY(rs.bof() && rs.eof());
    QVERIFY(!w.source->hasCurrentRecord());
    QVERIFY(w.allEmpty());
    FAILS_WITH(w.source->UpdateRecord(), jet::ErrorCode::NoCurrentRow);
    FAILS_WITH(rs.Delete(), jet::ErrorCode::NoCurrentRow);
    FAILS_WITH(rs.MoveFirst(), jet::ErrorCode::NoCurrentRow);
    FAILS_WITH(rs.MoveNext(), jet::ErrorCode::NoCurrentRow);

    NO_THROW(rs.AddNew());
    typeInto(w.box("clientS2"), QStringLiteral("Personne"));
    qobject_cast<QLabel *>(w.box("utilp"))->setText(QStringLiteral("karim"));
    if (byMove) {
        // The test expects the move to store the new record and show it.
        NO_THROW(rs.MoveNext());
    } else {
        NO_THROW(w.source->UpdateRecord());
        // With no record current before AddNew, UpdateRecord returns to showing nothing.
        QVERIFY(w.allEmpty());  // back to no record
        NO_THROW(rs.setBookmark(rs.LastModified()));
    }
    QCOMPARE(w.text("clientS2"), QStringLiteral("Personne"));
    QCOMPARE(w.text("utilp"), QStringLiteral("karim"));
    // One insert on 24 records gives 25.
    QCOMPARE(storedRows(service_, "tablep").size(), 25);
}

// Refresh stores the typing on the current record before it selects again and shows the first
// record.
void RecordSourceTest::refreshWritesTypedValuesFirst() {
    BoundWindow w(loans());
    NO_THROW(w.select(service_, schema::wholeTableStatement(loans())));
    NO_THROW(w.source->Recordset().MoveNext());
    typeInto(w.box("rdzS2"), QStringLiteral("Mardi 9h"));
    NO_THROW(w.source->Refresh());
    QCOMPARE(w.text("numaccordS2"), QStringLiteral("P01-011"));
    NO_THROW(w.source->Recordset().MoveNext());
    QCOMPARE(w.text("rdzS2"), QStringLiteral("Mardi 9h"));
    // Row 1 is the second record, the one that was current when the text was typed.
    QCOMPARE(storedRows(service_, "tablep")[1]["rdzvp"], QStringLiteral("Mardi 9h"));
}

// An emptied box stores NULL, so the pending selection finds the record.
void RecordSourceTest::emptiedBoxWritesNull() {
    BoundWindow w(loans());
    NO_THROW(w.select(service_, schema::pendingStatement(loans())));
    // The pending count before the change, compared below.
    const int pendingBefore = w.source->Recordset().recordCount();

    w.source->setRecordSource(schema::wholeTableStatement(loans()));
    NO_THROW(w.source->Refresh());
    QCOMPARE(w.text("dateenvoiS2"), QStringLiteral("20/1/01"));
    // Clearing the first record's date makes that record pending.
    typeInto(w.box("dateenvoiS2"), QString());
    QVERIFY(w.boxes->isChanged(w.box("dateenvoiS2")));
    NO_THROW(w.source->Recordset().MoveNext());
    QCOMPARE(storedRows(service_, "tablep")[0]["dateenvoip"], kNull);

    w.source->setRecordSource(schema::pendingStatement(loans()));
    NO_THROW(w.source->Refresh());
    // Exactly one more record is pending, and the expected first pending record is the one whose
    // date was cleared.
    QCOMPARE(w.source->Recordset().recordCount(), pendingBefore + 1);
    QCOMPARE(w.text("numaccordS2"), QStringLiteral("P01-011"));
}

// On the fixture whose date fields are dates, a text that is not a date
// makes the write fail: nothing is written, nothing moves, the typing stays.
void RecordSourceTest::textThatDoesNotConvert() {
    // The "typed" fixture holds the return table with real date fields.
    const QString typed = copyOf("typed", "orvane2001v3.mdb");
    BoundWindow w(returns());
    NO_THROW(w.select(typed, schema::wholeTableStatement(returns())));
    OpenRecordset &rs = w.source->Recordset();
    QCOMPARE(w.text("dateaccordS1"), QStringLiteral("19/01/2001"));
    const jet::Bookmark first = rs.Bookmark();
    const QByteArray before = fileBytes(typed);

    typeInto(w.box("clientS1"), QStringLiteral("Librairie C\u00f4t\u00e9 Jardin"));
    typeInto(w.box("dateaccordS1"), QStringLiteral("pas une date"));
    // Every path that writes the typing (move, UpdateRecord, AddNew, Refresh) is expected to fail
    // with Conversion and keep the position.
    const jet::ErrorCode code = codeOf([&] { rs.MoveNext(); });
    QCOMPARE(code, jet::ErrorCode::Conversion);
    FAILS_WITH(w.source->UpdateRecord(), jet::ErrorCode::Conversion);
    FAILS_WITH(rs.AddNew(), jet::ErrorCode::Conversion);
    FAILS_WITH(w.source->Refresh(), jet::ErrorCode::Conversion);
    QVERIFY(w.source->isOpen());
    QCOMPARE(rs.Bookmark(), first);
    QCOMPARE(w.text("dateaccordS1"), QStringLiteral("pas une date"));
    QCOMPARE(w.text("clientS1"), QStringLiteral("Librairie C\u00f4t\u00e9 Jardin"));
    // Even the client text, which would convert, is not written: the record's write fails as a
    // whole.
    QCOMPARE(fileBytes(typed), before);

    // Corrected, the same move writes both fields; the date is read day first.
    typeInto(w.box("dateaccordS1"), QStringLiteral("03/04/2001"));
    // Once the date converts, one move writes both typed fields.
    NO_THROW(rs.MoveNext());
    const auto stored = storedRows(typed, "orvane2001")[0];
    QCOMPARE(stored["dateaccord"], QStringLiteral("03/04/2001"));
    QCOMPARE(stored["client"], QStringLiteral("Librairie C\u00f4t\u00e9 Jardin"));
}

// Sheets of the same database write one after the other into one file;
// each write is kept.
void RecordSourceTest::twoSourcesOnOneFile() {
    BoundWindow loansWindow(loans());
    BoundWindow returnsWindow(returns());
    for (BoundWindow *w : {&loansWindow, &returnsWindow}) {
        w->source->setDatabaseName(service_);
        // Both sources open the same service copy, each on its own table.
        w->source->setRecordSource(w == &loansWindow ? schema::wholeTableStatement(loans())
                                                     : schema::wholeTableStatement(returns()));
        NO_THROW(w->source->Refresh());
    }
    NO_THROW(loansWindow.source->Recordset().AddNew());
    typeInto(loansWindow.box("numaccordS2"), QStringLiteral("P03-010"));
    // The loan insert is stored before the return sheet writes anything.
    NO_THROW(loansWindow.source->UpdateRecord());
    NO_THROW(returnsWindow.source->Recordset().AddNew());
    typeInto(returnsWindow.box("accordS1"), QStringLiteral("A03-010"));
    NO_THROW(returnsWindow.source->UpdateRecord());
    // Each window is back on its first record after UpdateRecord, so these moves write the first
    // rows of each table.
    typeInto(loansWindow.box("parqiuS2"), QStringLiteral("Nathalie"));
    NO_THROW(loansWindow.source->Recordset().MoveNext());
    typeInto(returnsWindow.box("parquiS1"), QStringLiteral("Marc"));
    NO_THROW(returnsWindow.source->Recordset().MoveNext());

    const auto loanRows = storedRows(service_, "tablep");
    QCOMPARE(loanRows.size(), 25);
    QCOMPARE(loanRows.last()["naccordp"], QStringLiteral("P03-010"));
    QCOMPARE(loanRows.first()["parquip"], QStringLiteral("Nathalie"));
    const auto returnRows = storedRows(service_, "orvane2001");
    // 33 return rows after one insert.
    QCOMPARE(returnRows.size(), 33);
    QCOMPARE(returnRows.last()["naccord"], QStringLiteral("A03-010"));
    QCOMPARE(returnRows.first()["parquirecep"], QStringLiteral("Marc"));
}

// A file that cannot be written is shown read-only; a file another desk
// keeps busy is not opened at all (the user tries again), so that the
// desk never goes on read-only.
void RecordSourceTest::openingRefusedForWriting_data() {
    QTest::addColumn<int>("refusal");
    QTest::addColumn<bool>("opens");
    QTest::newRow("read-only file") << int(jet::ErrorCode::ReadOnly) << true;
    QTest::newRow("not writable") << int(jet::ErrorCode::Io) << true;
    QTest::newRow("busy") << int(jet::ErrorCode::Busy) << false;
    QTest::newRow("locked") << int(jet::ErrorCode::Locked) << false;
}

void RecordSourceTest::openingRefusedForWriting() {
    QFETCH(int, refusal);
    QFETCH(bool, opens);
    // Only a read-write opening is refused, so a retry read-only succeeds. The test expects that
    // retry only for ReadOnly and Io refusals.
    RecordSource::setDatabaseOpener([refusal](const std::string &path, jet::OpenMode mode) {
        if (mode == jet::OpenMode::ReadWrite) throw jet::Error(jet::ErrorCode(refusal), "refused");
        return jet::Database::open(path, mode);
    });
    BoundWindow w(loans());
    const jet::ErrorCode code = codeOf([&] { w.select(service_, schema::wholeTableStatement(loans())); });
    // The default opener is restored before any QCOMPARE, because a failing comparison leaves the
    // function and would keep the refusing opener for later tests.
    RecordSource::setDatabaseOpener({});
    QCOMPARE(code, opens ? jet::ErrorCode(0) : jet::ErrorCode(refusal));
    QCOMPARE(w.source->isOpen(), opens);
    if (!opens) return;
    typeInto(w.box("parqiuS2"), QStringLiteral("Karim"));
    // A source opened read-only refuses writes with ReadOnly.
    FAILS_WITH(w.source->UpdateRecord(), jet::ErrorCode::ReadOnly);
}

// A refresh that waits on the disk shows the busy cursor while the windows
// keep being painted, then restores it and shows the first record.
void RecordSourceTest::slowRefreshShowsBusyCursor() {
    SlowDisk disk;
    BoundWindow w(loans());
    PaintCounter other;
    other.resize(60, 40);
    other.show();
    // The counted window must be exposed before the gate closes, so its paints can come through.
    QVERIFY(QTest::qWaitForWindowExposed(&other));

    disk.gate->close();
    bool busy = false, repainted = false;
    int paintsWhenBusy = 0;
    Ticker ticker([&] {
        // First tick with the busy cursor shown and the selection waiting: record the paint count
        // and ask for a repaint.
        if (!busy && busyCursorShown() && disk.gate->someoneWaits()) {
            busy = true;
            paintsWhenBusy = other.paints;
            other.update();
        } else if (busy && other.paints > paintsWhenBusy) {
            repainted = true;
            disk.gate->open();
        }
    });
    NO_THROW(w.select(service_, schema::initialSelection(loans())));
    QVERIFY(busy);
    QVERIFY(repainted);
    // The override cursor is removed entirely, not just changed.
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(w.text("numaccordS2"), QStringLiteral("P01-011"));
    // The record count matches the rows stored in the file.
    QCOMPARE(w.source->Recordset().recordCount(), int(storedRows(service_, "tablep").size()));
    NO_THROW(w.source->Recordset().MoveNext());
    QCOMPARE(w.text("numaccordS2"), storedRows(service_, "tablep")[1]["naccordp"]);
}

// A slow refresh that fails restores the cursor, reports the engine's error
// and leaves nothing open or shown.
void RecordSourceTest::slowRefreshFailures_data() {
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<int>("code");
    QTest::newRow("unknown table") << false << "SELECT * FROM pret " << int(jet::ErrorCode::NoSuchTable);
    QTest::newRow("unreadable file") << true << "SELECT * FROM tablep " << int(jet::ErrorCode::Corrupt);
}

void RecordSourceTest::slowRefreshFailures() {
    QFETCH(bool, unreadable);
    QFETCH(QString, selection);
    QFETCH(int, code);
    BoundWindow w(loans());
    // The good selection is opened before SlowDisk exists, so only the failing refresh is delayed.
    NO_THROW(w.select(service_, schema::wholeTableStatement(loans())));
    QVERIFY(!w.allEmpty());

    // With unreadable set, the refresh fails in the opener itself, and the test expects its
    // Corrupt code.
    SlowDisk disk(unreadable);
    disk.gate->close();
    bool busy = false;
    Ticker ticker([&] {
        // The gate opens only once the busy cursor is shown, so a failure reported before then
        // would leave busy false.
        if (busyCursorShown() && disk.gate->someoneWaits()) {
            busy = true;
            disk.gate->open();
        }
    });
    w.source->setRecordSource(selection);
    FAILS_WITH(w.source->Refresh(), jet::ErrorCode(code));
    QVERIFY(busy);
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!w.source->isOpen());
    QVERIFY(w.allEmpty());
}

// A refresh shorter than the delay never shows the busy cursor, though its
// wait lets timers run.
void RecordSourceTest::quickRefreshLeavesCursorAlone() {
    SlowDisk disk;
    BoundWindow w(loans());
    disk.gate->close();
    // Ticks counted while the selection waits. The third one opens the gate.
    int ticks = 0;
    bool cursorSeen = false;
    Ticker ticker(
        [&] {
            // The tick runs on every loop pass and remembers any override cursor at all.
            cursorSeen = cursorSeen || QGuiApplication::overrideCursor();
            if (disk.gate->someoneWaits() && ++ticks == 3) disk.gate->open();
        },
        0);
    QElapsedTimer clock;
    clock.start();
    NO_THROW(w.select(service_, schema::initialSelection(loans())));
    const qint64 took = clock.elapsed();
    // At least three ticks prove timers ran during the wait.
    QVERIFY(ticks >= 3);
    QVERIFY(!QGuiApplication::overrideCursor());
    // A machine so loaded that this took longer proves nothing either way.
    if (took < RecordSource::kBusyCursorDelayMs) QVERIFY(!cursorSeen);
    QCOMPARE(w.text("numaccordS2"), QStringLiteral("P01-011"));
}

// While a refresh waits, its engine is its worker's: calls from timers into
// the same file (another window's source, the refreshing one) are refused
// at once and change nothing.
void RecordSourceTest::engineRefusedDuringRefresh() {
    SlowDisk disk;
    BoundWindow other(loans());
    // The other window has the same file open with unsaved typing on its first record.
    NO_THROW(other.select(service_, schema::wholeTableStatement(loans())));
    typeInto(other.box("parqiuS2"), QStringLiteral("Nathalie"));
    BoundWindow w(returns());
    w.source->setDatabaseName(service_);
    w.source->setRecordSource(schema::wholeTableStatement(returns()));

    const jet::Bookmark firstLoan = other.source->Recordset().Bookmark();
    disk.gate->close();
    std::vector<jet::ErrorCode> refused;
    Ticker ticker([&] {
        // Runs once, and only while w's selection waits at the gate.
        if (!disk.gate->someoneWaits() || !refused.empty()) return;
        refused.push_back(codeOf([&] { other.source->Recordset().MoveNext(); }));
        refused.push_back(codeOf([&] { other.source->Recordset().AddNew(); }));
        refused.push_back(codeOf([&] { other.source->UpdateRecord(); }));
        refused.push_back(codeOf([&] { other.source->Refresh(); }));
        // Even the refreshing source's own Refresh is refused from inside its wait.
        refused.push_back(codeOf([&] { w.source->Refresh(); }));
        disk.gate->open();
    });
    NO_THROW(w.source->Refresh());
    // All five calls are expected to fail with Locked.
    QCOMPARE(refused, std::vector<jet::ErrorCode>(5, jet::ErrorCode::Locked));
    QVERIFY(w.source->hasCurrentRecord());
    // The other window is as it was: same record, its typing still pending
    // and written by its next move.
    QCOMPARE(other.source->Recordset().Bookmark(), firstLoan);
    QCOMPARE(other.text("parqiuS2"), QStringLiteral("Nathalie"));
    QVERIFY(other.boxes->isChanged(other.box("parqiuS2")));
    // The refused calls left the typing pending, so this move writes it to the first row.
    NO_THROW(other.source->Recordset().MoveNext());
    QCOMPARE(storedRows(service_, "tablep").first()["parquip"], QStringLiteral("Nathalie"));
}

// A window destroyed while its record source refreshes (by a timer, say):
// the refresh ends without touching it, reports the failure and restores
// the cursor; the file opens again afterwards.
void RecordSourceTest::ownerDestroyedDuringRefresh() {
    SlowDisk disk;
    auto *w = new BoundWindow(loans());
    // The pointer is kept to call Refresh on after the window is gone.
    RecordSource *source = w->source;
    source->setDatabaseName(service_);
    source->setRecordSource(schema::wholeTableStatement(loans()));

    disk.gate->close();
    Ticker ticker([&] {
        // The window is deleted once, at the first tick where the busy cursor shows and the
        // selection waits. Setting w to null stops a second delete, then the gate opens.
        if (w && busyCursorShown() && disk.gate->someoneWaits()) {
            delete w;
            w = nullptr;
            disk.gate->open();
        }
    });
    // The refresh is expected to end with NoCurrentRow.
    FAILS_WITH(source->Refresh(), jet::ErrorCode::NoCurrentRow);
    QVERIFY(!w);
    QVERIFY(!QGuiApplication::overrideCursor());

    // A new window opening the same file proves the earlier refresh left nothing holding it.
    BoundWindow again(loans());
    NO_THROW(again.select(service_, schema::wholeTableStatement(loans())));
    QCOMPARE(again.text("numaccordS2"), QStringLiteral("P01-011"));
}

// Creates the application object the widgets need and runs the private slots in declaration order,
// with init() before each.
QTEST_MAIN(RecordSourceTest)
#include "recordsource_test.moc"
