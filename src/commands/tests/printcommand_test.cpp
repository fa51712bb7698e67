// "Imprimer": the printer dialog first, then the active sheet's image on one
// page; every failure silent.
#include "commands/printcommand.h"

#include "app/mainwindow.h"
#include "data/recordsource.h"
#include "data/schema.h"
#include "fakedialogs.h"
#include "settings/settingsstore.h"
#include "sheets/sheetregistry.h"
#include "sheets/sheetwindow.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

using namespace orvane;

namespace {

// Marker row value meaning no page is stored. Compared against before saving the page setting.
const QString kAbsent = QStringLiteral("<absent>");

// Runs pdftotext with "-" so the text goes to standard output, waiting up to 60 s. Gives an empty
// string if the tool produced nothing.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the "Pages:" line of pdfinfo's output; "Pages:          1" gives mid(6) trimmed, so 1.
// Returns -1 when no such line appears, for example when the file does not exist.
int pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

class PrintCommandTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // Destroys every window after each row, so sheets from one row never reach the next.
    void cleanup() { test::destroyAllWindows(); }

    void printsTheActiveSheet_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("accept");     // OK in the printer dialog
        QTest::addColumn<bool>("shown");      // the sheet is on screen
        QTest::addColumn<QString>("title");   // empty: nothing printed
        QTest::addColumn<QString>("value");   // a value of the current record
        // A shown sheet and a hidden one both print. "title" and "value" must appear in the PDF's
        // extracted text.
        QTest::newRow("loan sheet shown") << "1" << true << true << "PRET MATERIEL"
                                          << "P01-011";
        QTest::newRow("sale sheet hidden") << "4" << true << false << "VENTE DE MATERIEL"
                                           << "PX5-A01-1062";
        QTest::newRow("return sheet hidden") << "0" << true << false << "RETOUR MATERIEL"
                                             << "A01-011";
        // Cancelling the printer dialog prints nothing and writes no file.
        QTest::newRow("cancelled") << "1" << false << true << "" << "";
        // With no page stored, nothing is printed, though the printer dialog is still shown.
        QTest::newRow("no sheet ever opened") << kAbsent << true << false << "" << "";
        QTest::newRow("7") << "7" << true << false << "" << "";
        QTest::newRow("not a number") << "x" << true << false << "" << "";
    }

    void printsTheActiveSheet()
    {
        QFETCH(QString, page);
        QFETCH(bool, accept);
        QFETCH(bool, shown);
        QFETCH(QString, title);
        QFETCH(QString, value);
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("poppler-utils not installed");

        // This class has no init slot, so each row clears the settings itself before storing both
        // database paths.
        test::clearSettings();
        const QString from = QStringLiteral(ORVANE_TESTDATA "/fixtures/orvane/plain/");
        SettingsStore::SaveSetting("option", "option", "cheminbase", from + "orvane2001v3.mdb");
        SettingsStore::SaveSetting("option", "option", "cheminbaseb", from + "orvane2001v3b.mdb");
        if (page != kAbsent)
            SettingsStore::SaveSetting("pageencours", "pgcours", "page", page);

        auto main = std::make_unique<MainWindow>();
        main->resize(1200, 900);
        main->show();
        SheetRegistry *registry = SheetRegistry::of(main.get());
        const int n = page.toInt();
        SheetWindow *sheet = nullptr;
        // "x".toInt() is 0, so "x" and the absent marker are excluded explicitly. Only pages 0 to
        // 4 get a loaded sheet.
        if (n >= 0 && n <= 4 && page != kAbsent && page != "x") {
            sheet = registry->sheet(n);
            RecordSource &source = sheet->recordSource();
            // Sheets 3 and 4 read the second database; sheets 0 to 2 read the first.
            source.setDatabaseName(from + (n >= 3 ? "orvane2001v3b.mdb" : "orvane2001v3.mdb"));
            source.setRecordSource(schema::wholeTableStatement(*schema::tableForSheet(n)));
            source.Refresh();
            if (shown)
                sheet->showSheet();
        }

        // One PDF per row, named after the data tag, in the temporary directory shared by all
        // rows.
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
        test::FakeDialogs dialogs;
        if (accept)
            dialogs.answerPrinterPdf(pdf);
        else
            dialogs.cancelPrinter();
        // Returns an empty handle when the registry has no sheet for k.
        PrintCommand command(
            [registry](int k) {
                SheetWindow *s = registry->sheet(k);
                return s ? SheetHandle{s, &s->recordSource()} : SheetHandle{};
            },
            main.get());
        const bool printed = command.print();

        // Every row shows exactly the printer dialog first. Failures show no message afterwards.
        QCOMPARE(dialogs.shown().size(), 1); // the printer dialog, and no message
        QCOMPARE(dialogs.shown().first().kind, test::FakeDialogs::Kind::Printer);
        QCOMPARE(printed, !title.isEmpty());
        if (title.isEmpty()) {
            QVERIFY(!QFileInfo::exists(pdf));
        } else {
            QCOMPARE(pdfPages(pdf), 1);
            const QString text = pdfText(pdf);
            QVERIFY2(text.contains(title), qPrintable(text));
            QVERIFY2(text.contains(value), qPrintable(text));
            // Printing a hidden sheet leaves it hidden.
            QCOMPARE(sheet->isSheetShown(), shown); // printing never shows a sheet
            // When ORVANE_KEEP_PDF is set, the output is copied to a path made by prefixing its
            // value to the file name.
            if (qEnvironmentVariableIsSet("ORVANE_KEEP_PDF"))
                QFile::copy(pdf, qEnvironmentVariable("ORVANE_KEEP_PDF") + QFileInfo(pdf).fileName());
        }
    }

    // What is typed and not saved is printed as shown.
    void printsUnsavedTyping()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("poppler-utils not installed");
        test::clearSettings();
        // Sheet 2 is the active page. No database is loaded, so only the typed text is printed.
        SettingsStore::SaveSetting("pageencours", "pgcours", "page", "2");
        MainWindow main;
        main.show();
        SheetRegistry *registry = SheetRegistry::of(&main);
        SheetWindow *sheet = registry->sheet(2);
        // qobject_cast confirms "clientg" is a line edit before typing into it.
        auto *box = qobject_cast<QLineEdit *>(sheet->control(QStringLiteral("clientg")));
        QVERIFY(box);
        box->setText(QStringLiteral("Café « Le Bœuf »"));

        const QString pdf = dir.filePath(QStringLiteral("typing.pdf"));
        test::FakeDialogs dialogs;
        dialogs.answerPrinterPdf(pdf);
        PrintCommand command([registry](int k) {
            SheetWindow *s = registry->sheet(k);
            return SheetHandle{s, &s->recordSource()};
        }, &main);
        QVERIFY(command.print());
        // The printed image carries the box's current text, not a stored record.
        QVERIFY2(pdfText(pdf).contains(QStringLiteral("Café « Le Bœuf »")), qPrintable(pdfText(pdf)));
        if (qEnvironmentVariableIsSet("ORVANE_KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("ORVANE_KEEP_PDF") + "typing.pdf");
    }
};

QTEST_MAIN(PrintCommandTest)
#include "printcommand_test.moc"
