// What the user types is never dropped without a word: the loan sheet of
// a logged-in desk, driven through the toolbar and the sheet's buttons.
#include "data/recordsource.h"
#include "data/schema.h"
#include "desk.h"
#include "fakedialogs.h"
#include "sheets/sheetwindow.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolTip>

#include "jet/jet.h"

using namespace orvane;
using test::Desk;

namespace {

// Box names on the loan sheet, passed to control() and boxText() to reach the agreement and client
// boxes.
const QString kAgreement = QStringLiteral("numaccordS2");
const QString kClient = QStringLiteral("clientS2");

// The stored values of the loans whose agreement number is `agreement`.
QStringList storedClients(const QString &file, const QString &agreement)
{
    // A separate read-only handle reads what is on the file, not what the sheet's own record
    // source still holds.
    auto db = jet::Database::open(file.toStdString(), jet::OpenMode::ReadOnly);
    // Every row with this agreement number comes back, so a duplicate would show as a second entry
    // in the list.
    auto rs = db->query("SELECT * FROM tablep WHERE naccordp='" + agreement.toStdString() + "'");
    QStringList clients;
    if (rs->empty())
        return clients;
    // The column index comes from the table's schema and is used for each row of the result.
    const int column = db->table("tablep").columnIndex("clientp");
    // A value with no display text, such as NULL, is added as a null QString, so the list has
    // exactly one entry per matching row.
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        const auto text = jet::displayText(rs->current()[size_t(column)]);
        clients << (text ? QString::fromStdString(*text) : QString());
    }
    return clients;
}

} // namespace

class TypedWorkTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function so a hint left on screen by one test cannot satisfy the
    // QToolTip::text() check of the next.
    void cleanup() { QToolTip::hideText(); }

    void noRecordTakesNoTyping_data();
    void noRecordTakesNoTyping();
    void newRecordStoredByAnyMove_data();
    void newRecordStoredByAnyMove();
    void untouchedNewRecordNotStored_data();
    void untouchedNewRecordNotStored();
    void effacerDropsNewRecord();
    void multiLineLimitCountsStoredLineBreaks();
};

// With no record current the boxes take no typing and say what to do;
// "Nouveau" makes them take it.
void TypedWorkTest::noRecordTakesNoTyping_data()
{
    // Each row leaves the sheet with no current record in a different way; only the missing
    // database leaves "Nouveau" nothing to start.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("canStart");   // "Nouveau" then gives a record to type into
    QTest::newRow("before the first Voir") << "open" << true;
    QTest::newRow("< on the first record") << "first <" << true;
    QTest::newRow("> past the last") << "last >" << true;
    QTest::newRow("search that finds nothing") << "search" << true;
    QTest::newRow("Effacer of the first record") << "delete first" << true;
    QTest::newRow("missing database") << "missing" << false;
}

void TypedWorkTest::noRecordTakesNoTyping()
{
    QFETCH(QString, how);
    QFETCH(bool, canStart);
    // The missing file is the trade database, seen from the rental sheet.
    const bool missing = how == "missing";
    // The missing case uses the rental sheet, with the Desk's second argument set to true.
    const int n = missing ? sheet::Rental : sheet::Loan;
    const TableInfo &table = *schema::tableForSheet(n);
    // The client box is the box of the table's search field, so the same lookup serves both the
    // loan and the rental sheet.
    const QString client = table.field(table.searchField)->box;
    // The missing case tries only the client box.
    const QStringList boxes = missing ? QStringList{client} : QStringList{kAgreement, client};
    Desk desk(QStringLiteral("Hélène"), missing);
    test::FakeDialogs dialogs;
    SheetWindow *sheet = desk.open(n);
    QVERIFY(sheet && sheet->isSheetShown());
    // With no database, storedRows is not called and before stays 0.
    const int before = missing ? 0 : desk.storedRows(n);
    // These cases first need "Voir" to load records before they move or delete; the missing case
    // needs it to reach the message compared at the end.
    if (how == "first <" || how == "last >" || how == "delete first" || missing)
        desk.click(test::kVoir);
    if (how == "first <")
        desk.move(sheet, Move::Previous);
    if (how == "last >") {
        // Last, then Next, steps past the final record so none is current.
        desk.move(sheet, Move::Last);
        desk.move(sheet, Move::Next);
    }
    if (how == "search") {
        // The answer is queued before the click that asks for it; the row name has it find
        // nothing.
        dialogs.answerInput(QStringLiteral("Personne"));
        desk.click(test::kRechercher);
    }
    if (how == "delete first") {
        // Confirms the deletion question so the first record is really removed.
        dialogs.answerQuestion(true);
        desk.click(test::kEffacer);
    }
    QVERIFY(!sheet->recordSource().hasCurrentRecord());

    for (const QString &box : boxes) {
        // The popup is hidden before each box so the check below sees the hint raised by this box,
        // not by the one before.
        QToolTip::hideText();
        // The typing is refused: the box stays empty and the hint shows both as a popup and as the
        // control's own tooltip.
        ORVANE_TYPE(sheet->control(box), QStringLiteral("Dupré"));
        QCOMPARE(sheet->boxText(box), QString());
        QCOMPARE(QToolTip::text(), SheetWindow::noRecordHint());
        QCOMPARE(sheet->control(box)->toolTip(), SheetWindow::noRecordHint());
    }

    desk.click(test::kNouveau);
    // "Nouveau" starts a new record only where there is a database to add it to.
    QCOMPARE(sheet->recordSource().isAddingNew(), canStart);
    // Once a record can take typing, the hint is cleared from the box.
    QCOMPARE(sheet->control(client)->toolTip().isEmpty(), canStart);
    ORVANE_TYPE(sheet->control(client), QStringLiteral("Dupré"));
    QCOMPARE(sheet->boxText(client), canStart ? QStringLiteral("Dupré") : QString());
    if (canStart) {
        // Leaving the new record by a move stores it; for example, 10 rows before, less 1 deleted,
        // plus the new one, gives 10.
        desk.move(sheet, Move::Last);
        QCOMPARE(desk.storedRows(n), before - (how == "delete first" ? 1 : 0) + 1);
    }
    QCOMPARE(dialogs.messages(),
             missing ? QStringList{QStringLiteral("Aucune donnée définie, veuillez ouvrir une "
                                                  "feuille ou définir le chemin des bases dans "
                                                  "Options")}
                     : QStringList{});
    // Proves that every scripted answer was asked for, so the search and the deletion question
    // really showed.
    QVERIFY(dialogs.allAnswersUsed());
}

// A new record started where no move can be made from (past the end, an
// empty selection) is stored by whichever move leaves it, and shown.
void TypedWorkTest::newRecordStoredByAnyMove_data()
{
    // Both starting points leave no current record to move from.
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("move");
    QTest::newRow("past the end, >") << "past the end" << int(Move::Next);
    QTest::newRow("past the end, <") << "past the end" << int(Move::Previous);
    QTest::newRow("empty selection, <") << "empty" << int(Move::Previous);
    QTest::newRow("empty selection, >") << "empty" << int(Move::Next);
    QTest::newRow("empty selection, <<") << "empty" << int(Move::First);
}

void TypedWorkTest::newRecordStoredByAnyMove()
{
    QFETCH(QString, where);
    QFETCH(int, move);
    Desk desk;
    test::FakeDialogs dialogs;
    SheetWindow *loans = desk.open(sheet::Loan);
    QVERIFY(loans);
    const int before = desk.storedRows(sheet::Loan);
    if (where == "empty") {
        dialogs.answerInput(QStringLiteral("Personne"));
        desk.click(test::kRechercher);
    } else {
        desk.click(test::kVoir);
        desk.move(loans, Move::Last);
        desk.move(loans, Move::Next);
    }
    desk.click(test::kNouveau);
    ORVANE_TYPE(loans->control(kAgreement), QStringLiteral("P09-001"));
    ORVANE_TYPE(loans->control(kClient), QStringLiteral("Personne"));
    // The move is kept as an int in the data table and turned back into Move here.
    desk.move(loans, Move(move));

    // Exactly one row is added, whichever direction the move took.
    QCOMPARE(desk.storedRows(sheet::Loan), before + 1);
    QCOMPARE(storedClients(desk.serviceFile(), QStringLiteral("P09-001")),
             QStringList{QStringLiteral("Personne")});
    QVERIFY(!loans->recordSource().isAddingNew());
    QCOMPARE(loans->boxText(kAgreement), QStringLiteral("P09-001"));
    // The author box shows the desk's user, filled in by the sheet, not typed.
    QCOMPARE(loans->boxText(QStringLiteral("utilp")), QStringLiteral("Hélène"));
    QVERIFY(dialogs.messages().isEmpty());
}

// A new record nobody typed into holds only its author: it is not stored.
void TypedWorkTest::untouchedNewRecordNotStored_data()
{
    // Each row starts a new record and types nothing into it.
    QTest::addColumn<QString>("steps");
    QTest::newRow("Nouveau, Nouveau, Voir") << "new new view";
    QTest::newRow("Nouveau, Enregistrer") << "new save";
    QTest::newRow("Nouveau, >") << "new next";
}

void TypedWorkTest::untouchedNewRecordNotStored()
{
    QFETCH(QString, steps);
    Desk desk;
    test::FakeDialogs dialogs;
    SheetWindow *loans = desk.view(sheet::Loan);
    QVERIFY(loans);
    const int before = desk.storedRows(sheet::Loan);
    // The words run in order; a word not handled here is ignored.
    for (const QString &step : steps.split(' ')) {
        if (step == "new")
            desk.click(test::kNouveau);
        else if (step == "view")
            desk.click(test::kVoir);
        else if (step == "save")
            desk.click(test::kEnregistrer);
        else if (step == "next")
            desk.move(loans, Move::Next);
    }
    QCOMPARE(desk.storedRows(sheet::Loan), before);
    // On failure, prints whatever messages were shown.
    QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.messages().join('|')));
    // After the save the empty new record is still there to fill.
    QCOMPARE(loans->recordSource().isAddingNew(), steps == "new save");
    if (steps == "new next")
        QCOMPARE(loans->boxText(kAgreement), QStringLiteral("P01-015"));
}

// "Effacer" on a new record drops it: the record it was started from shows
// again and no later move stores it.
void TypedWorkTest::effacerDropsNewRecord()
{
    Desk desk;
    test::FakeDialogs dialogs;
    SheetWindow *loans = desk.view(sheet::Loan);
    QVERIFY(loans);
    // Moving to the second record means that dropping the new record must come back to P01-015,
    // not the first.
    desk.move(loans, Move::Next);
    const int before = desk.storedRows(sheet::Loan);
    desk.click(test::kNouveau);
    ORVANE_TYPE(loans->control(kAgreement), QStringLiteral("P09-002"));

    // "No" keeps the new record and its typing.
    dialogs.answerQuestion(false);
    desk.click(test::kEffacer);
    QVERIFY(loans->recordSource().isAddingNew());
    QCOMPARE(loans->boxText(kAgreement), QStringLiteral("P09-002"));

    dialogs.answerQuestion(true);
    desk.click(test::kEffacer);
    QVERIFY(dialogs.messages().isEmpty());
    QVERIFY(!loans->recordSource().isAddingNew());
    // The record the new one was started from shows again.
    QCOMPARE(loans->boxText(kAgreement), QStringLiteral("P01-015"));
    // These moves would store the new record if it were still pending; the unchanged count proves
    // they do not.
    desk.move(loans, Move::First);
    desk.move(loans, Move::Last);
    QCOMPARE(desk.storedRows(sheet::Loan), before);
    // An empty list means no row carries the dropped agreement number.
    QVERIFY(storedClients(desk.serviceFile(), QStringLiteral("P09-002")).isEmpty());
}

// The client box holds 255 characters as stored: each line break typed
// counts as the CR LF it is stored as.
void TypedWorkTest::multiLineLimitCountsStoredLineBreaks()
{
    Desk desk;
    test::FakeDialogs dialogs;
    SheetWindow *loans = desk.view(sheet::Loan);
    QVERIFY(loans);
    desk.click(test::kNouveau);
    ORVANE_TYPE(loans->control(kAgreement), QStringLiteral("P09-003"));
    // The client box must be a multi-line edit for Return to insert a line break.
    auto *client = qobject_cast<QPlainTextEdit *>(loans->control(kClient));
    QVERIFY(client);
    // Six lines of 50 letters (a to f), with a Return before each line after the first. Counting
    // each break as two, four full lines with three breaks take 206, the next break makes 208, and
    // 47 letters more reach 255.
    for (int line = 0; line < 6; ++line) {
        if (line > 0)
            QTest::keyClick(client, Qt::Key_Return);
        test::typeText(client, QString(50, QLatin1Char('a' + line)));
    }
    const QString typed = client->toPlainText();
    // size() counts each '\n' once; adding the count counts it twice, as the stored CR LF.
    QCOMPARE(typed.size() + typed.count('\n'), 255);
    // Leaving the new record stores it.
    desk.move(loans, Move::First);

    QString stored = typed;
    // The expected stored text is the typed text with each break turned into CR LF.
    stored.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QCOMPARE(storedClients(desk.serviceFile(), QStringLiteral("P09-003")), QStringList{stored});
    QVERIFY(dialogs.shown().isEmpty());
}

QTEST_MAIN(TypedWorkTest)
#include "typedwork_test.moc"
