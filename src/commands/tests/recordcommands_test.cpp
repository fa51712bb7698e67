// The record commands on real sheets over copies of the fixture databases:
// which sheet each acts on, what it selects, writes or deletes, and what it
// shows when it cannot.
#include "commands/recordcommands.h"

#include "app/mainwindow.h"
#include "data/recordsource.h"
#include "data/schema.h"
#include "fakedialogs.h"
#include "settings/settingsstore.h"
#include "sheets/boundboxes.h"
#include "sheets/sheetregistry.h"
#include "sheets/sheetwindow.h"
#include "testsupport.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <memory>

using namespace orvane;

namespace {

// Marker row value meaning no page is stored. pageNumber maps it to sheet 0.
const QString kAbsent = QStringLiteral("<absent>");
// Record count of each sheet's whole table in the fixtures, indexed by sheet 0 to 4. Used as the
// count before adding or deleting.
const int kRows[] = {32, 24, 38, 18, 30};

// A main window with its sheets over fresh copies of the fixtures.
struct Desk {
    // Holds per-test copies of both databases, so saves and deletes never touch the fixtures.
    // Removed when the Desk is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> main;
    SheetRegistry *registry = nullptr;
    std::unique_ptr<RecordCommands> commands;
    // Each sheet number the commands asked the provider for, in order.
    QList<int> asked; // sheets the commands asked for

    // Settings are cleared and the copies made before the paths, the user name and the page are
    // saved. All of this happens before the main window and commands are created.
    explicit Desk(const QString &page)
    {
        test::clearSettings();
        const QString from = QStringLiteral(ORVANE_TESTDATA "/fixtures/orvane/plain/");
        for (const char *name : {"orvane2001v3.mdb", "orvane2001v3b.mdb"}) {
            QFile::copy(from + name, dir.filePath(name));
            // Makes each copy readable and writable by its owner, so save and delete can write to
            // it.
            QFile(dir.filePath(name)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        SettingsStore::SaveSetting("option", "option", "cheminbase", dir.filePath("orvane2001v3.mdb"));
        SettingsStore::SaveSetting("option", "option", "cheminbaseb",
                                   dir.filePath("orvane2001v3b.mdb"));
        // This "util" value is what newRecord and save are expected to put in each sheet's author
        // box and field.
        SettingsStore::SaveSetting("option", "option", "util", QStringLiteral("Hélène"));
        if (page != kAbsent)
            SettingsStore::SaveSetting("pageencours", "pgcours", "page", page);
        main = std::make_unique<MainWindow>();
        main->show();
        registry = SheetRegistry::of(main.get());
        // Returns an empty handle when the registry has no sheet for n, as for page 7.
        commands = std::make_unique<RecordCommands>(
            [this](int n) {
                asked << n;
                SheetWindow *s = registry->sheet(n);
                return s ? SheetHandle{s, &s->recordSource()} : SheetHandle{};
            },
            main.get());
    }

    // What opening the sheet gives its record source: the database path.
    SheetWindow *opened(int n)
    {
        // Only sets the database path. No statement is given, so nothing is selected yet.
        SheetWindow *s = registry->sheet(n);
        // Sheets 3 and 4 use the "b" database, sheets 0 to 2 the other.
        const bool trade = n >= 3;
        s->recordSource().setDatabaseName(
            dir.filePath(trade ? "orvane2001v3b.mdb" : "orvane2001v3.mdb"));
        return s;
    }
    // Opened and its whole table selected.
    SheetWindow *viewed(int n)
    {
        SheetWindow *s = opened(n);
        s->recordSource().setRecordSource(schema::wholeTableStatement(*schema::tableForSheet(n)));
        s->recordSource().Refresh();
        return s;
    }
    // A separate record source re-reads the whole table from the copy, so it counts what the
    // commands wrote, independent of the sheet's own selection.
    int count(int n)
    {
        RecordSource probe;
        probe.setDatabaseName(dir.filePath(n >= 3 ? "orvane2001v3b.mdb" : "orvane2001v3.mdb"));
        probe.setRecordSource(schema::wholeTableStatement(*schema::tableForSheet(n)));
        probe.Refresh();
        return probe.Recordset().recordCount();
    }
};

// The absent marker maps to 0, matching the commands acting on the return sheet when no page is
// stored.
int pageNumber(const QString &page) { return page == kAbsent ? 0 : page.toInt(); }

// The client box of sheet n.
QString clientShown(SheetWindow *s, int n)
{
    // Each table's searchField names the field whose box holds the client name.
    const TableInfo *t = schema::tableForSheet(n);
    return s->boxText(t->field(t->searchField)->box);
}

// Sets text in a line box or a multi-line box. Any other widget kind is left unchanged.
void typeInto(SheetWindow *s, const QString &box, const QString &text)
{
    QWidget *w = s->control(box);
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->setText(text);
    else if (auto *multi = qobject_cast<QPlainTextEdit *>(w))
        multi->setPlainText(text);
}

} // namespace

class RecordCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { test::destroyAllWindows(); }

    void viewAll_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("firstClient"); // empty: the message
        // With no page stored and no sheet opened, there is no database path, so the message
        // shows.
        QTest::newRow("no sheet ever opened") << kAbsent << false << "";
        QTest::newRow("return") << "0" << true << "Librairie Côté Cour";
        // The loan sheet's client box is multi-line, so its text runs on past the name. startsWith
        // compares only the start.
        QTest::newRow("loan") << "1" << true << "Librairie Côté Cour\n3, rue Mercière";
        QTest::newRow("calls") << "2" << true << "Fleurs & Cœurs";
        QTest::newRow("rental") << "3" << true << "Camping Les Châtaigniers";
        QTest::newRow("sale") << "4" << true << "Quincaillerie Beaumont";
        // Page 3 whose sheet never got a database path gives the same message as no sheet at all.
        QTest::newRow("rental never opened") << "3" << false << "";
        QTest::newRow("7") << "7" << true << "";
    }

    void viewAll()
    {
        QFETCH(QString, page);
        QFETCH(bool, opened);
        QFETCH(QString, firstClient);
        Desk desk(page);
        const int n = pageNumber(page);
        // The n <= 4 guard keeps page 7 from asking the registry for a sheet 7.
        if (opened && n <= 4)
            desk.opened(n);
        test::FakeDialogs dialogs;
        desk.commands->viewAll();
        if (firstClient.isEmpty()) {
            QCOMPARE(dialogs.messages(),
                     QStringList{QStringLiteral("Aucune donnée définie, veuillez ouvrir une "
                                                "feuille ou définir le chemin des bases dans Options")});
            return;
        }
        QVERIFY(dialogs.shown().isEmpty());
        SheetWindow *s = desk.registry->existing(n);
        // viewAll selects records on the sheet but never shows it.
        QVERIFY(s && !s->isSheetShown()); // selected, never shown
        QCOMPARE(s->recordSource().Recordset().recordCount(), kRows[n]);
        QVERIFY2(clientShown(s, n).startsWith(firstClient), qPrintable(clientShown(s, n)));
    }

    void search_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("answer");   // empty: cancel
        QTest::addColumn<int>("found");        // -1: the message
        // "found" is the number of records with that exact client name. The apostrophe must not
        // break the statement.
        QTest::newRow("no page: return sheet, apostrophe") << kAbsent << "L'Atelier du Son" << 4;
        QTest::newRow("calls, ampersand and œ") << "2" << "Fleurs & Cœurs" << 3;
        QTest::newRow("rental") << "3" << "Camping Les Châtaigniers" << 3;
        QTest::newRow("sale, apostrophe") << "4" << "Crêperie L'Hermine" << 2;
        // The quote inside the answer must stay part of the name, so this text matches no record
        // rather than widening the selection.
        QTest::newRow("quote cannot end the literal")
            << "4" << "x' OR nomvente<>'" << 0;
        // Cancelling gives an empty answer, and the search runs for the empty name, finding 0
        // records.
        QTest::newRow("cancel selects the empty name") << "0" << "" << 0;
        // The trailing blank is not trimmed, so the name differs and 0 records match.
        QTest::newRow("trailing blank is kept") << "2" << "Fleurs & Cœurs " << 0;
        // Page 9 shows the message before any name is asked, so no input answer is queued.
        QTest::newRow("9") << "9" << "unused" << -1;
    }

    void search()
    {
        QFETCH(QString, page);
        QFETCH(QString, answer);
        QFETCH(int, found);
        Desk desk(page);
        const int n = pageNumber(page);
        if (n <= 4)
            desk.opened(n);
        test::FakeDialogs dialogs;
        // An input answer is queued only when the prompt is expected to appear.
        if (found >= 0)
            dialogs.answerInput(answer);
        desk.commands->search();
        if (found < 0) {
            QCOMPARE(dialogs.messages(), QStringList{QStringLiteral(" Aucune donnée à rechercher")});
            QCOMPARE(dialogs.shown().size(), 1); // no name asked
            return;
        }
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown().first().text, QStringLiteral("Tapez le nom du client"));
        QCOMPARE(dialogs.shown().first().caption, QStringLiteral("Orvane-Pro"));
        QCOMPARE(dialogs.shown().first().defaultText, QString());
        SheetWindow *s = desk.registry->existing(n);
        QCOMPARE(s->recordSource().Recordset().recordCount(), found);
        // When records are found, the current record's client box holds exactly the name typed.
        if (found > 0)
            QCOMPARE(clientShown(s, n), answer);
    }

    void pending_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("found"); // -1: the message
        // "found" is the number of pending records on that sheet. The loan table in the fixtures
        // has none.
        QTest::newRow("no page: return sheet") << kAbsent << 4;
        QTest::newRow("loan") << "1" << 0;
        QTest::newRow("calls") << "2" << 4;
        QTest::newRow("sale") << "4" << 3;
        QTest::newRow("rental never opened") << "3" << -1;
        QTest::newRow("7") << "7" << -1;
    }

    void pending()
    {
        QFETCH(QString, page);
        QFETCH(int, found);
        Desk desk(page);
        const int n = pageNumber(page);
        // Only rows expecting a result open their sheet; the others keep it without a database
        // path.
        if (found >= 0)
            desk.opened(n);
        test::FakeDialogs dialogs;
        desk.commands->pending();
        if (found < 0) {
            QCOMPARE(dialogs.messages(), QStringList{QStringLiteral("Aucune donnée en cours")});
            return;
        }
        QVERIFY(dialogs.shown().isEmpty());
        SheetWindow *s = desk.registry->existing(n);
        QCOMPARE(s->recordSource().Recordset().recordCount(), found);
        const TableInfo *t = schema::tableForSheet(n);
        if (found > 0)
            QCOMPARE(s->boxText(t->field(t->pendingField)->box), QString());
    }

    void newRecord_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("viewed");
        QTest::addColumn<bool>("adding");   // a new record is started
        // With no page stored, the return sheet starts a new record even though nothing was
        // selected on it.
        QTest::newRow("no page: return sheet") << kAbsent << false << true;
        QTest::newRow("loan") << "1" << true << true;
        QTest::newRow("calls") << "2" << true << true;
        QTest::newRow("rental") << "3" << true << true;
        QTest::newRow("sale") << "4" << true << true;
        // A sale sheet with no database path starts no record, yet no message appears and the
        // author box is still filled.
        QTest::newRow("sale never opened") << "4" << false << false;
        QTest::newRow("7") << "7" << false << false;
    }

    void newRecord()
    {
        QFETCH(QString, page);
        QFETCH(bool, viewed);
        QFETCH(bool, adding);
        Desk desk(page);
        const int n = pageNumber(page);
        if (viewed)
            desk.viewed(n);
        test::FakeDialogs dialogs;
        desk.commands->newRecord();
        // Page 7 shows the message without asking the provider for any sheet.
        if (n > 4) {
            QCOMPARE(dialogs.messages(),
                     QStringList{QStringLiteral("Aucune base n'est définie, veuillez vérifier le "
                                                "chemin dans Option\"")});
            QVERIFY(desk.asked.isEmpty());
            return;
        }
        QVERIFY(dialogs.shown().isEmpty());
        SheetWindow *s = desk.registry->existing(n);
        QVERIFY(s && !s->isSheetShown());
        QCOMPARE(s->recordSource().isAddingNew(), adding);
        const QString author = schema::tableForSheet(n)->author()->box;
        // The author box gets the stored "util" value on every sheet 0 to 4, whether or not a
        // record was started.
        QCOMPARE(s->boxText(author), QStringLiteral("Hélène"));
        if (adding)
            QCOMPARE(clientShown(s, n), QString());
    }

    // "Nouveau", typing, "Enregistrer": stored with its author and shown.
    void newThenSave_data()
    {
        QTest::addColumn<QString>("page");
        for (const char *p : {"0", "1", "2", "3", "4"})
            QTest::newRow(p) << QString::fromLatin1(p);
        QTest::newRow("no page: return sheet") << kAbsent;
    }

    void newThenSave()
    {
        QFETCH(QString, page);
        Desk desk(page);
        const int n = pageNumber(page);
        // The whole table is selected first, so the new row is added to that selection.
        SheetWindow *s = desk.viewed(n);
        test::FakeDialogs dialogs;
        desk.commands->newRecord();
        const TableInfo *t = schema::tableForSheet(n);
        const QString clientBox = t->field(t->searchField)->box;
        typeInto(s, clientBox, QStringLiteral("Nouveau client « test »"));
        desk.commands->save();
        // On failure, every message shown is joined with "|" in the report.
        QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.messages().join('|')));
        QVERIFY(!s->recordSource().isAddingNew());
        QCOMPARE(clientShown(s, n), QStringLiteral("Nouveau client « test »"));
        // Exactly one more row in the file than the fixture count.
        QCOMPARE(desk.count(n), kRows[n] + 1);

        // Stored with its author.
        RecordSource probe;
        probe.setDatabaseName(s->recordSource().databaseName());
        probe.setRecordSource(schema::searchStatement(*t, QStringLiteral("Nouveau client « test »")));
        QLineEdit author;
        BoundBoxes boxes(&probe);
        // The author box is bound before Refresh, so Refresh fills it from the one matching
        // record.
        boxes.bind(&author, t->author()->name);
        probe.Refresh();
        QCOMPARE(probe.Recordset().recordCount(), 1);
        QCOMPARE(author.text(), QStringLiteral("Hélène"));
    }

    void saveFailures_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("viewed");
        QTest::addColumn<bool>("message");
        // Never opened and an empty selection both show the save error. Page 7 does nothing at
        // all.
        QTest::newRow("sale never opened") << "4" << false << true;
        QTest::newRow("empty selection") << "2" << true << true;
        QTest::newRow("7 does nothing") << "7" << false << false;
    }

    void saveFailures()
    {
        QFETCH(QString, page);
        QFETCH(bool, viewed);
        QFETCH(bool, message);
        Desk desk(page);
        const int n = pageNumber(page);
        if (viewed) {
            SheetWindow *s = desk.opened(n);
            // Selects the records for the name "personne", which these rows expect to match none.
            s->recordSource().setRecordSource(
                schema::searchStatement(*schema::tableForSheet(n), QStringLiteral("personne")));
            s->recordSource().Refresh();
        }
        test::FakeDialogs dialogs;
        desk.commands->save();
        QCOMPARE(dialogs.messages(),
                 message ? QStringList{QStringLiteral("erreur dans l'enregistrement des données")}
                         : QStringList{});
    }

    void remove_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("state");    // "viewed", "empty", "closed"
        // 1 answers Yes, 0 answers No, and -1 queues no answer because no question should appear.
        QTest::addColumn<int>("answer");       // 1 Yes, 0 No, -1 not asked
        QTest::addColumn<bool>("message");
        QTest::addColumn<int>("deleted");
        QTest::newRow("loan, yes") << "1" << "viewed" << 1 << false << 1;
        QTest::newRow("loan, no") << "1" << "viewed" << 0 << false << 0;
        QTest::newRow("return, yes") << "0" << "viewed" << 1 << false << 1;
        QTest::newRow("no page: return sheet") << kAbsent << "viewed" << 1 << false << 1;
        QTest::newRow("sale, yes") << "4" << "viewed" << 1 << false << 1;
        // An empty loan selection asks the question, then shows the message and deletes nothing.
        QTest::newRow("empty loan sheet") << "1" << "empty" << 1 << true << 0;
        // An empty return selection also asks, but then deletes nothing and shows no message.
        QTest::newRow("empty return sheet is silent") << "0" << "empty" << 1 << false << 0;
        QTest::newRow("rental never opened") << "3" << "closed" << 1 << true << 0;
        // Page 7 is the only row where the question is never asked.
        QTest::newRow("7") << "7" << "closed" << -1 << true << 0;
    }

    void remove()
    {
        QFETCH(QString, page);
        QFETCH(QString, state);
        QFETCH(int, answer);
        QFETCH(bool, message);
        QFETCH(int, deleted);
        Desk desk(page);
        const int n = pageNumber(page);
        SheetWindow *s = nullptr;
        if (state == "viewed") {
            s = desk.viewed(n);
            // Moves to the second record, so the deleted record is not the first.
            s->recordSource().Recordset().MoveNext(); // the second record
        } else if (state == "empty") {
            s = desk.opened(n);
            s->recordSource().setRecordSource(
                schema::searchStatement(*schema::tableForSheet(n), QStringLiteral("personne")));
            s->recordSource().Refresh();
        }

        test::FakeDialogs dialogs;
        if (answer >= 0)
            dialogs.answerQuestion(answer == 1);
        desk.commands->remove();

        // The question counts as asked only when it is the first dialog shown.
        const bool asked = !dialogs.shown().isEmpty()
                           && dialogs.shown().first().kind == test::FakeDialogs::Kind::Question;
        QCOMPARE(asked, answer >= 0);
        if (asked) {
            QCOMPARE(dialogs.shown().first().text,
                     QStringLiteral("Etes-vous sûr de vouloir effacer cette donnée?"));
            QCOMPARE(dialogs.shown().first().caption,
                     QStringLiteral("Confirmation de la suppression d'un donnée"));
        }
        QCOMPARE(dialogs.messages(),
                 message ? QStringList{QStringLiteral("Pas d'enregistrement en cours à effacer")}
                         : QStringList{});
        // Counts are checked only for real sheets; page 7 has no table.
        if (n <= 4)
            QCOMPARE(desk.count(n), kRows[n] - deleted);
        // After deleting the second record, the selection moves back and a record is current
        // again.
        if (deleted) // moved back to the first record
            QVERIFY(s->recordSource().hasCurrentRecord());
    }

    // Deleting the first record, with no move beforehand, leaves no record current and shows no
    // message.
    void deletingTheFirstRecordLeavesNoneCurrent()
    {
        Desk desk(QStringLiteral("3"));
        SheetWindow *s = desk.viewed(3);
        test::FakeDialogs dialogs;
        dialogs.answerQuestion(true);
        desk.commands->remove();
        QVERIFY(dialogs.messages().isEmpty());
        QVERIFY(!s->recordSource().hasCurrentRecord());
        QCOMPARE(desk.count(3), kRows[3] - 1);
    }
};

QTEST_MAIN(RecordCommandsTest)
#include "recordcommands_test.moc"
