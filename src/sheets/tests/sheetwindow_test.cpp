/*
 * Exercises the sheets through SheetRegistry inside an MDI main window, with dialogs replaced by
 * test::FakeDialogs so that shown messages can be read back. openSheet creates and shows a sheet
 * and tolerates the return sheet's failed load; selectFixture then gives the sheet a fresh copy of
 * a fixture database and its whole table. The tests compare controls with sheetLayout and the
 * schema, and check Fermer, the sale sheet's contract flag applied by Command6, and the date-order
 * check on the move buttons. They also cover navigation over a fixture table and each sheet's
 * drawn size. main sets LC_ALL to French before the application is built.
 */
#include "sheets/sheetwindow.h"

#include "data/recordsource.h"
#include "data/schema.h"
#include "fakedialogs.h"
#include "platform/layout.h"
#include "sheets/boundboxes.h"
#include "sheets/linebox.h"
#include "sheets/multilinebox.h"
#include "sheets/sheetfacts.h"
#include "sheets/sheetlayouts.h"
#include "sheets/sheetregistry.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>

#include <map>
#include <memory>

using namespace orvane;

// The five sheets as the user meets them: their controls, "Fermer", the
// sale sheet's "ok" and the refusal of a move by the date check. Runs in a
// French locale.
class SheetWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controlsMatchTheirSheet_data();
    void controlsMatchTheirSheet();
    void fermerHidesAndKeepsTypedText_data();
    void fermerHidesAndKeepsTypedText();
    void contractFlag_data();
    void contractFlag();
    void contractFlagChangesOnlyOnOk();
    void datesOutOfOrderRefuseTheMove_data();
    void datesOutOfOrderRefuseTheMove();
    void navigationThroughATable();
    void renderEachSheet();

private:
    // Returns null only when the registry holds no window for the number, even after a failed
    // creation.
    SheetWindow *openSheet(int number);
    // Points the sheet at a fresh copy of its fixture database and selects
    // its whole table.
    void selectFixture(SheetWindow *w, const QString &folder);

    std::unique_ptr<test::FakeDialogs> dialogs_;
    std::unique_ptr<QMainWindow> main_;
    SheetRegistry *registry_ = nullptr;
};

void SheetWindowTest::init()
{
    // Settings are cleared so that each test starts from the same stored options.
    test::clearSettings();
    dialogs_ = std::make_unique<test::FakeDialogs>();
    main_ = std::make_unique<QMainWindow>();
    auto *area = new QMdiArea(main_.get());
    main_->setCentralWidget(area);
    main_->resize(1200, 800);
    main_->show();
    registry_ = SheetRegistry::of(main_.get());
}

void SheetWindowTest::cleanup()
{
    main_.reset();
    dialogs_.reset();
}

SheetWindow *SheetWindowTest::openSheet(int number)
{
    SheetWindow *w = nullptr;
    try {
        w = registry_->sheet(number);
    } catch (...) {
        // The return sheet's load step finds no database here; the window
        // exists all the same.
        w = registry_->existing(number);
    }
    // Only a found window is shown; a null result goes back to the caller.
    if (w)
        w->showSheet();
    return w;
}

void SheetWindowTest::controlsMatchTheirSheet_data()
{
    QTest::addColumn<int>("sheet");
    // One data row per sheet, named after its window's object name.
    for (const SheetFacts &f : allSheetFacts())
        QTest::newRow(f.window) << f.number;
}

void SheetWindowTest::controlsMatchTheirSheet()
{
    QFETCH(int, sheet);
    SheetWindow *w = openSheet(sheet);
    QVERIFY(w);
    const SheetLayout &layout = sheetLayout(sheet);
    QCOMPARE(w->objectName(), QLatin1String(layout.window));
    // Every sheet must have an Image1 label and a title label, whatever its layout.
    QVERIFY(w->findChild<QLabel *>(QStringLiteral("Image1")));
    QVERIFY(w->titleLabel());

    // The std::map keeps controls sorted by tab index, so the walk below visits them in tab order.
    // If two controls share an index, only the last one is kept.
    std::map<int, QWidget *> byTab;
    for (const ControlSpec &c : layout.controls) {
        QWidget *control = w->control(QLatin1String(c.name));
        QVERIFY2(control, c.name);
        if (c.caption) {
            // A captioned control is either a QLabel or a QPushButton, and the layout's caption is
            // stored as UTF-8.
            const QString shown = qobject_cast<QLabel *>(control)
                ? qobject_cast<QLabel *>(control)->text()
                : qobject_cast<QPushButton *>(control)->text();
            QCOMPARE(shown, QString::fromUtf8(c.caption));
        }
        if (c.buddy) {
            auto *label = qobject_cast<QLabel *>(control);
            // The label's buddy, which takes focus from its mnemonic, must be the control the
            // layout names.
            QVERIFY2(label && label->buddy() == w->control(QLatin1String(c.buddy)), c.name);
        }
        // A negative tab index leaves a control out of the tab-order check.
        if (c.tab >= 0)
            byTab[c.tab] = control;
    }

    // Every field of the table has its box, taking as many characters as the
    // field, on one line or several.
    const TableInfo &table = *schema::tableForSheet(sheet);
    for (const FieldInfo &f : table.fields) {
        QWidget *box = w->control(f.box);
        QVERIFY2(box, qPrintable(f.box));
        // Author fields are shown by a label and have no limit to check. Other boxes must carry
        // the field's maxLength: MultiLineBox through maxLength, LineBox through maxChars.
        if (f.kind == FieldKind::Author) {
            QVERIFY(qobject_cast<QLabel *>(box));
        } else if (f.multiLine) {
            auto *multi = qobject_cast<MultiLineBox *>(box);
            QVERIFY2(multi, qPrintable(f.box));
            QCOMPARE(multi->maxLength(), f.maxLength);
        } else {
            auto *line = qobject_cast<LineBox *>(box);
            QVERIFY2(line, qPrintable(f.box));
            QCOMPARE(line->maxChars(), f.maxLength);
        }
    }

    // The Tab key visits boxes and buttons in their sheet's order.
    QWidget *expected = nullptr;
    for (const auto &[tab, control] : byTab) {
        if (expected) {
            // From each control the focus chain is followed past widgets with no focus and widgets
            // outside this sheet. The first one reached must be the control with the next tab
            // index; for tabs 0, 1, 2, the walk from tab 0's control must land on tab 1's.
            QWidget *next = expected->nextInFocusChain();
            while (next->focusPolicy() == Qt::NoFocus || !w->isAncestorOf(next))
                next = next->nextInFocusChain();
            QVERIFY2(next == control, qPrintable(QStringLiteral("after %1 comes %2, not %3")
                                                     .arg(expected->objectName(), next->objectName(),
                                                          control->objectName())));
        }
        expected = control;
    }
}

void SheetWindowTest::selectFixture(SheetWindow *w, const QString &folder)
{
    // Sheets numbered from sheet::Rental upward use the second fixture file; the others use the
    // first.
    const char *name = w->facts().number >= sheet::Rental ? "orvane2001v3b.mdb" : "orvane2001v3.mdb";
    const QString file = test::rootFolder() + QLatin1Char('/') + folder + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(QFileInfo(file).path());
    // The earlier copy is removed because QFile::copy does not overwrite, so each call starts from
    // the untouched fixture.
    QFile::remove(file);
    QVERIFY(QFile::copy(QStringLiteral(ORVANE_TESTDATA "/fixtures/orvane/plain/") + QLatin1String(name), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    w->recordSource().setDatabaseName(file);
    // The statement is built from the sheet's table in the schema, and Refresh then opens it.
    w->recordSource().setRecordSource(schema::wholeTableStatement(*schema::tableForSheet(w->facts().number)));
    w->recordSource().Refresh();
}

void SheetWindowTest::fermerHidesAndKeepsTypedText_data()
{
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("box");
    QTest::newRow("retour") << sheet::Return << "reparationS1";
    QTest::newRow("Pretmat") << sheet::Loan << "clientS2";
    QTest::newRow("appels") << sheet::Calls << "clientg";
    QTest::newRow("locationorv") << sheet::Rental << "Text6";
    QTest::newRow("Venteorv") << sheet::Sale << "Text1";
}

void SheetWindowTest::fermerHidesAndKeepsTypedText()
{
    QFETCH(int, sheet);
    QFETCH(QString, box);
    SheetWindow *w = openSheet(sheet);
    QVERIFY(w && w->isSheetShown());
    selectFixture(w, QStringLiteral("fermer"));
    // AddNew gives a blank record to type into.
    w->recordSource().Recordset().AddNew();
    ORVANE_TYPE(w->control(box), QStringLiteral("Société Écrin"));
    // The button is found by the close-button name held in the sheet's facts.
    ORVANE_CLICK(w->findChild<QPushButton *>(QLatin1String(w->facts().closeButton)));
    QVERIFY(!w->isSheetShown());
    // Closing with typed, unsaved text shows no dialog.
    QVERIFY(dialogs_->shown().isEmpty());

    w->showSheet();
    QVERIFY(w->isSheetShown());
    QCOMPARE(w->boxText(box), QStringLiteral("Société Écrin"));
}

void SheetWindowTest::contractFlag_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("datesShown");
    // Only "O" or "o" shows the date boxes; "N", "n", empty, other letters and a blank all hide
    // them.
    QTest::newRow("O") << "O" << true;
    QTest::newRow("o") << "o" << true;
    QTest::newRow("N") << "N" << false;
    QTest::newRow("n") << "n" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("other letter") << "x" << false;
    QTest::newRow("blank") << " " << false;
}

void SheetWindowTest::contractFlag()
{
    QFETCH(QString, flag);
    QFETCH(bool, datesShown);
    SheetWindow *w = openSheet(sheet::Sale);
    selectFixture(w, QStringLiteral("flag"));
    w->recordSource().Recordset().AddNew();
    // Start from the opposite state so that every row shows a change.
    qobject_cast<QLineEdit *>(w->control(QStringLiteral("Text8")))->setText(datesShown ? "N" : "O");
    // Command6 applies the flag. When datesShown is true the box holds "N", so Text9 starts hidden
    // and the row's flag must show it.
    ORVANE_CLICK(w->findChild<QPushButton *>(QStringLiteral("Command6")));
    QCOMPARE(w->control(QStringLiteral("Text9"))->isVisible(), !datesShown);

    auto *box = qobject_cast<QLineEdit *>(w->control(QStringLiteral("Text8")));
    box->clear();
    // For the empty row nothing is typed, and the box stays cleared.
    if (!flag.isEmpty())
        ORVANE_TYPE(box, flag);
    // The box must hold exactly the flag before Command6 applies it.
    QCOMPARE(box->text(), flag);
    ORVANE_CLICK(w->findChild<QPushButton *>(QStringLiteral("Command6")));
    QCOMPARE(w->control(QStringLiteral("Text9"))->isVisible(), datesShown);
    QCOMPARE(w->control(QStringLiteral("Text10"))->isVisible(), datesShown);
    // Their captions stay.
    QVERIFY(w->control(QStringLiteral("Label10"))->isVisible());
    QVERIFY(w->control(QStringLiteral("Label11"))->isVisible());
    QVERIFY(dialogs_->shown().isEmpty());
}

void SheetWindowTest::contractFlagChangesOnlyOnOk()
{
    SheetWindow *w = openSheet(sheet::Sale);
    selectFixture(w, QStringLiteral("flag"));
    w->recordSource().Recordset().AddNew();
    // After AddNew on the sale sheet the date boxes are visible until a flag is applied.
    QVERIFY(w->control(QStringLiteral("Text9"))->isVisible());
    auto *box = qobject_cast<QLineEdit *>(w->control(QStringLiteral("Text8")));
    // Typing "N" alone changes nothing; only the Command6 click hides the dates.
    ORVANE_TYPE(box, QStringLiteral("N"));
    QVERIFY(w->control(QStringLiteral("Text9"))->isVisible());
    ORVANE_CLICK(w->findChild<QPushButton *>(QStringLiteral("Command6")));
    QVERIFY(!w->control(QStringLiteral("Text9"))->isVisible());

    // Another flag typed, the sheet closed and opened again: still hidden,
    // and the hidden date boxes keep their text for the date check.
    box->setText(QStringLiteral("O"));
    // The date is set while Text9 is hidden. Hiding and showing the sheet keeps the state last
    // applied, not the "O" now sitting in Text8.
    qobject_cast<QLineEdit *>(w->control(QStringLiteral("Text9")))->setText(QStringLiteral("01/06/2002"));
    w->hideSheet();
    w->showSheet();
    QVERIFY(!w->control(QStringLiteral("Text9"))->isVisible());
    QCOMPARE(w->boxText(QStringLiteral("Text9")), QStringLiteral("01/06/2002"));
}

void SheetWindowTest::datesOutOfOrderRefuseTheMove_data()
{
    QTest::addColumn<int>("sheet");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("startBox");
    QTest::addColumn<QString>("endBox");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("refused");

    // Each row gives the index into the sheet's moveButtons, the start and end boxes, and whether
    // the move is refused. "12/05/2001" against "12/5/01" is the same day and passes, so the short
    // and long forms compare as dates. An empty end also passes.
    QTest::newRow("loan >, sent before agreement")
        << sheet::Loan << 2 << "dateaccordS2" << "dateenvoiS2" << "12/05/2001" << "10/05/2001" << true;
    QTest::newRow("loan >, same day")
        << sheet::Loan << 2 << "dateaccordS2" << "dateenvoiS2" << "12/05/2001" << "12/5/01" << false;
    QTest::newRow("return <<, back before received")
        << sheet::Return << 0 << "datereceptionS1" << "dateretourS1" << "12/05/2001" << "11/05/2001" << true;
    QTest::newRow("calls <, solved before called")
        << sheet::Calls << 1 << "dateappelgS" << "dateresolutionS" << "12/05/2001" << "11/05/2001" << true;
    QTest::newRow("rental >>, end before start")
        << sheet::Rental << 3 << "Text8" << "Text9" << "10/05/2001" << "09/05/2001" << true;
    QTest::newRow("sale >, open end")
        << sheet::Sale << 2 << "Text9" << "Text10" << "01/06/2002" << "" << false;
    QTest::newRow("sale <<, end before start")
        << sheet::Sale << 0 << "Text9" << "Text10" << "01/06/2002" << "31/05/2002" << true;
}

void SheetWindowTest::datesOutOfOrderRefuseTheMove()
{
    QFETCH(int, sheet);
    QFETCH(int, button);
    QFETCH(QString, startBox);
    QFETCH(QString, endBox);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, refused);

    SheetWindow *w = openSheet(sheet);
    // No fixture is selected here, so a move that passes the date check then fails.
    qobject_cast<QLineEdit *>(w->control(startBox))->setText(start);
    qobject_cast<QLineEdit *>(w->control(endBox))->setText(end);
    ORVANE_CLICK(w->findChild<QPushButton *>(QLatin1String(w->facts().moveButtons[button])));
    // Nothing is open here: an accepted move fails and is ignored silently.
    QCOMPARE(dialogs_->messages(),
             refused ? QStringList{QStringLiteral("Dates non valides !")} : QStringList{});
    if (refused) {
        // A refusal shows one message under the program's caption, and both boxes keep the typed
        // dates.
        QCOMPARE(dialogs_->shown().first().caption, QStringLiteral("Orvane-Pro"));
        QCOMPARE(w->boxText(startBox), start);
        QCOMPARE(w->boxText(endBox), end);
    }
}

// The loan sheet over the fixture's 24 loans: both ends, and moves past
// them that the record source refuses, which the sheet ignores.
void SheetWindowTest::navigationThroughATable()
{
    SheetWindow *w = openSheet(sheet::Loan);
    selectFixture(w, QStringLiteral("navigation"));
    const QString file = w->recordSource().databaseName();
    // The table opens on its first loan.
    QCOMPARE(w->boxText(QStringLiteral("numaccordS2")), QStringLiteral("P01-011"));

    const struct {
        Move move;
        const char *agreement;  // N° accord shown after the click; "" when no record is current
    } steps[] = {
        {Move::Last, "P02-084"},
        {Move::Next, ""},          // past the end
        {Move::Next, ""},          // refused by the record source, ignored
        {Move::First, "P01-011"},
        {Move::Previous, ""},      // before the start
        {Move::Previous, ""},      // refused, ignored
        {Move::Next, "P01-011"},
        {Move::Next, "P01-015"},
        {Move::Last, "P02-084"},
        {Move::Previous, "P02-081"},
        {Move::Last, "P02-084"},   // already last: the same record again
        {Move::First, "P01-011"},
        {Move::First, "P01-011"},  // already first
    };
    int i = 0;
    for (const auto &step : steps) {
        // The Move value is cast to an index into moveButtons, so the enum's order must match that
        // array.
        ORVANE_CLICK(w->findChild<QPushButton *>(
            QLatin1String(w->facts().moveButtons[static_cast<int>(step.move)])));
        QVERIFY2(w->boxText(QStringLiteral("numaccordS2")) == QLatin1String(step.agreement),
                 qPrintable(QStringLiteral("step %1 shows '%2'").arg(i).arg(w->boxText("numaccordS2"))));
        ++i;
    }
    // Moves refused at the ends raise no dialog; on failure, the message lists any texts that were
    // shown.
    QVERIFY2(dialogs_->shown().isEmpty(), qPrintable(dialogs_->messages().join(" | ")));
    // A loaded box shows the start of its text.
    QCOMPARE(qobject_cast<QLineEdit *>(w->control(QStringLiteral("numseriepretS")))->cursorPosition(), 0);

    // Dates typed out of order on the first loan keep the sheet there, and
    // nothing reaches the database.
    qobject_cast<QLineEdit *>(w->control(QStringLiteral("dateenvoiS2")))->setText(QStringLiteral("18/1/01"));
    // Here the move button is found by its object name rather than through moveButtons.
    ORVANE_CLICK(w->findChild<QPushButton *>(QStringLiteral("movenext")));
    QCOMPARE(dialogs_->messages(), QStringList{QStringLiteral("Dates non valides !")});
    QCOMPARE(w->boxText(QStringLiteral("numaccordS2")), QStringLiteral("P01-011"));
    QCOMPARE(w->boxText(QStringLiteral("dateenvoiS2")), QStringLiteral("18/1/01"));
    // A separate record source with its own bound QLineEdit reads the same file, so the check sees
    // what the database holds. It still shows "20/1/01", not the typed "18/1/01".
    RecordSource reader;
    QLineEdit stored;
    BoundBoxes boxes(&reader);
    boxes.bind(&stored, QStringLiteral("dateenvoip"));
    reader.setDatabaseName(file);
    reader.setRecordSource(QStringLiteral("SELECT * FROM tablep WHERE naccordp='P01-011'"));
    reader.Refresh();
    QCOMPARE(stored.text(), QStringLiteral("20/1/01"));
}

// Each sheet drawn at its size in twips. With ORVANE_SHEET_SHOTS naming a
// folder the images are saved there, to be looked at beside the layouts.
void SheetWindowTest::renderEachSheet()
{
    // Empty when the variable is unset, and then no files are written.
    const QString folder = qEnvironmentVariable("ORVANE_SHEET_SHOTS");
    // The background picture is loaded from the tools folder next to the test data.
    const QPixmap ground(QStringLiteral(ORVANE_TESTDATA "/../tools/pictures/orvane.jpeg"));
    QVERIFY(!ground.isNull());
    for (const SheetFacts &f : allSheetFacts()) {
        SheetWindow *w = openSheet(f.number);
        w->setBackgroundPicture(ground);
        const SheetLayout &layout = sheetLayout(f.number);
        const QImage image = w->grab().toImage();
        // layout::size turns the layout's width and height, given in twips, into the size the
        // grabbed image must match exactly.
        QCOMPARE(image.size(), layout::size(layout.width, layout.height));
        if (!folder.isEmpty()) {
            QVERIFY(image.save(folder + QLatin1Char('/') + QLatin1String(f.window) + ".png"));
            // A second image is taken with Image1 hidden, then Image1 is shown again.
            w->image1()->hide();
            QVERIFY(w->grab().save(folder + QLatin1Char('/') + QLatin1String(f.window) + "-noimage.png"));
            w->image1()->show();
        }
    }
}

// main is written out, rather than using QTEST_MAIN, so that the locale can be set before
// QApplication exists.
int main(int argc, char *argv[])
{
    // The system locale is read from the environment when the application
    // starts: fix it to French.
    qputenv("LC_ALL", "fr_FR.UTF-8");
    QApplication app(argc, argv);
    SheetWindowTest test;
    // qExec runs each private slot in turn, calling init before it and cleanup after it.
    return QTest::qExec(&test, argc, argv);
}

#include "sheetwindow_test.moc"
