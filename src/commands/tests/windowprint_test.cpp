// Printing a window's image: a hidden window prints with its texts, on one
// page, scaled to the page.
#include "commands/windowprint.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs a poppler tool; returns its standard output, or a null array when the
// tool is not installed.
QByteArray poppler(const QString &tool, const QStringList &args)
{
    // A null array tells the caller to skip, not fail.
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return QByteArray();
    QProcess p;
    p.start(tool, args);
    // Waits up to 60 seconds; on a timeout or a nonzero exit, returns a non-null "failed" so the
    // checks that follow fail rather than skip.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QByteArray("failed");
    return p.readAllStandardOutput();
}

// Builds a sheet with known texts: a title, a box, a label in the bottom-right corner and one
// hidden label.
QWidget *makeSheet(QWidget *parent, const QSize &size)
{
    auto *w = new QWidget(parent);
    // Sheets keep their client area: a subwindow never shown would otherwise
    // squeeze them to its own first size.
    w->setMinimumSize(size);
    w->resize(size);
    auto *title = new QLabel(QStringLiteral("PRET MATERIEL"), w);
    title->setGeometry(10, 10, 200, 20);
    auto *box = new QLineEdit(QStringLiteral("Crêperie L'Hermine"), w);
    box->setGeometry(10, 40, 200, 20);
    // Last corner of the window: cut off if the image overflows the page.
    auto *corner = new QLabel(QStringLiteral("COIN"), w);
    // The corner label sits 60 in from the right and 25 up from the bottom; at 900×500 it is at
    // (840, 475).
    corner->setGeometry(size.width() - 60, size.height() - 25, 50, 20);
    auto *hidden = new QLabel(QStringLiteral("CACHE"), w);
    hidden->setGeometry(10, 70, 200, 20);
    // A hidden child must not appear in the printout.
    hidden->hide();
    return w;
}

} // namespace

class WindowPrintTest : public QObject {
    Q_OBJECT
private slots:
    void printsHiddenWindowsOnOnePage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("inMdi");
        // One shape is wider than it is tall and the other far taller, so both must be scaled to
        // fit one page.
        QTest::newRow("wide, in a hidden subwindow") << QSize(900, 500) << true;
        QTest::newRow("tall, never shown") << QSize(300, 2000) << false;
    }

    void printsHiddenWindowsOnOnePage()
    {
        QFETCH(QSize, size);
        QFETCH(bool, inMdi);
        QTemporaryDir dir;
        QMdiArea area;
        QWidget *sheet;
        if (inMdi) {
            // No parent here; addSubWindow takes the sheet into the subwindow.
            sheet = makeSheet(nullptr, size);
            QMdiSubWindow *sub = area.addSubWindow(sheet);
            // Hiding the subwindow keeps the sheet from being visible.
            sub->hide();
        } else {
            sheet = makeSheet(&area, size);
            // Made a window of its own and never shown.
            sheet->setWindowFlag(Qt::Window);
        }
        QVERIFY(!sheet->isVisible());

        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QVERIFY(orvane::printWindowImage(sheet, &printer));
        // Printing must not leave the window shown.
        QVERIFY(!sheet->isVisible());
        QVERIFY(QFileInfo(pdf).size() > 0);

        // When set, the variable is a path prefix: the PDF is kept under it, followed by the data
        // tag.
        if (qEnvironmentVariableIsSet("ORVANE_KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("ORVANE_KEEP_PDF") + QTest::currentDataTag()
                                 + QStringLiteral(".pdf"));
        const QByteArray info = poppler(QStringLiteral("pdfinfo"), {pdf});
        if (info.isNull())
            QSKIP("poppler-utils not installed");
        // pdfinfo pads the "Pages:" line; exactly one page shows the image was scaled, not split.
        QVERIFY2(info.contains("Pages:           1"), info.constData());
        // "-" makes pdftotext write to standard output.
        const QString text = QString::fromUtf8(poppler(QStringLiteral("pdftotext"), {pdf, "-"}));
        QVERIFY2(text.contains(QStringLiteral("PRET MATERIEL")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Crêperie L'Hermine")), qPrintable(text));
        // The corner text proves the image was not cut off at the page edge.
        QVERIFY2(text.contains(QStringLiteral("COIN")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("CACHE")));
    }

    void refusesWhatCannotPrint()
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QStringLiteral("/nonexistent-folder/x.pdf"));
        QWidget empty;
        empty.resize(0, 0);
        // A null window is refused.
        QVERIFY(!orvane::printWindowImage(nullptr, &printer));
        QWidget sheet;
        sheet.resize(100, 100);
        // The output folder does not exist, so the printer cannot start.
        QVERIFY(!orvane::printWindowImage(&sheet, &printer)); // printer cannot start
    }
};

QTEST_MAIN(WindowPrintTest)
#include "windowprint_test.moc"
