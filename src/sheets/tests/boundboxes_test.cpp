// The boxes bound to a record source's current record, over a copy of the
// service fixture: how they show a record and what they give to be stored.
#include "sheets/boundboxes.h"

#include "data/recordsource.h"
#include "data/schema.h"
#include "testsupport.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "jet/jet.h"

using namespace orvane;

namespace {

// A field of the first loan as stored, read by a handle of its own.
QString storedText(const QString &file, const QString &field)
{
    auto db = jet::Database::open(file.toStdString(), jet::OpenMode::ReadOnly);
    auto rs = db->openTable("tablep");
    rs->moveFirst();
    const int column = db->table("tablep").columnIndex(field.toStdString());
    const auto text = jet::displayText(rs->current()[size_t(column)]);
    return text ? QString::fromStdString(*text) : QString();
}

} // namespace

class BoundBoxesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void labelsAndRebinding();
    void lineBreaksOfMultiLineBoxes_data();
    void lineBreaksOfMultiLineBoxes();
    void loadedRecordShowsFromFirstLine();

private:
    QTemporaryDir dir_;
    QString service_;
};

void BoundBoxesTest::init()
{
    service_ = dir_.filePath(QStringLiteral("orvane2001v3.mdb"));
    QFile::remove(service_);
    QVERIFY(QFile::copy(QStringLiteral(ORVANE_TESTDATA "/fixtures/orvane/plain/orvane2001v3.mdb"), service_));
    QFile::setPermissions(service_, QFile::ReadOwner | QFile::WriteOwner);
}

// A label counts as changed while its text differs from what was loaded; a
// box bound twice shows its latest field; bindFields names the boxes it
// did not find.
void BoundBoxesTest::labelsAndRebinding()
{
    QWidget w;
    auto *author = new QLabel(&w);
    auto *box = new QLineEdit(&w);
    auto *source = new RecordSource(&w);
    auto *boxes = new BoundBoxes(source, &w);
    boxes->bind(author, QStringLiteral("nomauteurp"));
    boxes->bind(box, QStringLiteral("naccordp"));
    boxes->bind(box, QStringLiteral("parquip"));
    source->setDatabaseName(service_);
    source->setRecordSource(QStringLiteral("tablep"));
    QVERIFY_THROWS_NO_EXCEPTION(source->Refresh());
    QCOMPARE(author->text(), storedText(service_, QStringLiteral("nomauteurp")));
    QCOMPARE(box->text(), storedText(service_, QStringLiteral("parquip")));

    const QString loaded = author->text();
    author->setText(loaded);
    QVERIFY(!boxes->isChanged(author));
    author->setText(QStringLiteral("Karim"));
    QVERIFY(boxes->isChanged(author));
    QVERIFY(!boxes->typedInto());
    author->setText(loaded);
    QVERIFY(!boxes->isChanged(author));
    QVERIFY(!source->hasPendingChanges());

    QWidget bare;
    new QLineEdit(&bare);
    const TableInfo &loans = *schema::tableForSheet(1);
    QCOMPARE(BoundBoxes(source).bindFields(&bare, loans).size(), loans.fields.size());
}

// Line breaks typed in a multi-line box are stored as CR LF, unless that
// would no longer fit a text column: the text the box accepted is stored.
void BoundBoxesTest::lineBreaksOfMultiLineBoxes_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("length");  // characters typed, the line break counted as one
    QTest::addColumn<bool>("crlf");
    QTest::newRow("memo") << "rdzvp" << 400 << true;
    QTest::newRow("text, fits with CR LF") << "emetteurp" << 254 << true;
    QTest::newRow("text, fits with LF only") << "emetteurp" << 255 << false;
}

void BoundBoxesTest::lineBreaksOfMultiLineBoxes() {
    QFETCH(QString, field);
    QFETCH(int, length);
    QFETCH(bool, crlf);
    QWidget w;
    auto *box = new QPlainTextEdit(&w);
    auto *source = new RecordSource(&w);
    (new BoundBoxes(source, &w))->bind(box, field);
    source->setDatabaseName(service_);
    source->setRecordSource(QStringLiteral("tablep"));
    QVERIFY_THROWS_NO_EXCEPTION(source->Refresh());
    const QString typed = QString(10, QLatin1Char('a')) + QLatin1Char('\n') +
                          QString(length - 11, QLatin1Char('b'));
    box->setPlainText(typed);
    QVERIFY_THROWS_NO_EXCEPTION(source->Recordset().MoveNext());
    QString expected = typed;
    if (crlf) expected.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QCOMPARE(storedText(service_, field), expected);
    QVERIFY_THROWS_NO_EXCEPTION(source->Recordset().MovePrevious());
    QCOMPARE(box->toPlainText(), typed);
}

// A multi-line box drawn one line high, scrolled down by the user typing at
// the end of a long text, shows each record loaded next from its first line.
void BoundBoxesTest::loadedRecordShowsFromFirstLine() {
    QWidget w;
    auto *box = new QPlainTextEdit(&w);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->document()->setDocumentMargin(1);
    box->setGeometry(0, 0, 250, box->fontMetrics().lineSpacing() + 3);
    auto *source = new RecordSource(&w);
    (new BoundBoxes(source, &w))->bind(box, QStringLiteral("clientp"));
    source->setDatabaseName(service_);
    source->setRecordSource(QStringLiteral("tablep"));
    QVERIFY_THROWS_NO_EXCEPTION(source->Refresh());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, QStringLiteral("ligne %1").arg(i));
    }
    QVERIFY(box->verticalScrollBar()->value() > 0);

    // The box shows its text from the line its scroll bar stands at.
    QVERIFY_THROWS_NO_EXCEPTION(source->Recordset().MoveNext());
    QCOMPARE(box->verticalScrollBar()->value(), 0);
    QVERIFY_THROWS_NO_EXCEPTION(source->Recordset().MovePrevious());
    QCOMPARE(box->verticalScrollBar()->value(), 0);
    QVERIFY(box->toPlainText().endsWith(QStringLiteral("ligne 2")));
}

QTEST_MAIN(BoundBoxesTest)
#include "boundboxes_test.moc"
