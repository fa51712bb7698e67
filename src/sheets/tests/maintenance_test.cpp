// The maintenance lookup: what it shows for each contract flag, how the
// dates' visibility carries from one lookup to the next, and its failures.
#include "sheets/maintenance.h"

#include "data/recordsource.h"
#include "fakedialogs.h"
#include "platform/paths.h"
#include "sheets/labelplate.h"
#include "settings/settingsstore.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace orvane;

namespace {

const QString kTrade = QStringLiteral(ORVANE_TESTDATA "/fixtures/orvane/plain/orvane2001v3b.mdb");
const QString kFailure = QStringLiteral("Erreur lors de l'accès à  maintenance");

QString text(QWidget &w, const char *box) { return w.findChild<QLineEdit *>(box)->text(); }

// Whether the contract dates and their caption are shown (all three agree).
bool datesShown(QWidget &w)
{
    const bool label = w.findChild<QLabel *>("Label4")->isVisible();
    const bool from = w.findChild<QLineEdit *>("dumaint")->isVisible();
    const bool to = w.findChild<QLineEdit *>("aumaint")->isVisible();
    if (label != from || from != to)
        qFatal("dates and caption out of step");
    return label;
}

} // namespace

class MaintenanceTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        test::clearSettings();
        SettingsStore::SaveSetting("option", "option", "cheminbaseb", kTrade);
    }
    void cleanup() { test::destroyAllWindows(); }

    // Serial numbers of the fixture's sales with their contract flags; each
    // lookup follows one that left the dates shown or hidden.
    void flagDecidesTheDates_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("shownAfter");
        QTest::newRow("O") << "PX5-A01-1062" << false << "O" << "04/03/2001" << "04/03/2002" << true;
        QTest::newRow("o") << "PX5-A01-2935" << false << "o" << "29/03/2001" << "29/03/2002" << true;
        QTest::newRow("N") << "CT15-0141812" << true << "N" << "" << "" << false;
        QTest::newRow("n") << "AF2-4629" << true << "n" << "" << "" << false;
        QTest::newRow("Oui keeps them hidden") << "MN3-01-4527" << false << "Oui" << "23/05/2001"
                                               << "23/05/2002" << false;
        QTest::newRow("Oui keeps them shown") << "MN3-01-4527" << true << "Oui" << "23/05/2001"
                                              << "23/05/2002" << true;
        QTest::newRow("no flag") << "PX5-A01-4587" << false << "" << "" << "" << false;
        QTest::newRow("not found after N") << "ZZZ-000" << false << "" << "" << "" << false;
        QTest::newRow("not found after O") << "ZZZ-000" << true << "" << "" << "" << true;
        QTest::newRow("apostrophe is searched, not a failure")
            << "L'X' OR snvente<>'" << true << "" << "" << "" << true;
        QTest::newRow("two sales: the first") << "CT15-0104522" << true << "N" << "" << "" << false;
    }

    void flagDecidesTheDates()
    {
        QFETCH(QString, serial);
        QFETCH(bool, shownBefore);
        QFETCH(QString, flag);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, shownAfter);
        test::FakeDialogs dialogs;
        QWidget main;
        MaintenanceWindow *w = maintenanceWindow(&main);
        // A first lookup leaves the dates as the row wants them.
        w->lookUp(QStringLiteral("avant"), shownBefore ? "PX5-A01-1062" : "CT15-0141812");
        QCOMPARE(datesShown(*w), shownBefore);

        w->lookUp(QStringLiteral("Caisse « CT-15 »"), serial);
        QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.messages().join('|')));
        QVERIFY(w->isVisible());
        QCOMPARE(text(*w, "materielmaint"), QStringLiteral("Caisse « CT-15 »"));
        QCOMPARE(text(*w, "numseriemaint"), serial);
        QCOMPARE(text(*w, "ouinonmaint"), flag);
        QCOMPARE(text(*w, "dumaint"), from);
        QCOMPARE(text(*w, "aumaint"), to);
        QCOMPARE(datesShown(*w), shownAfter);
    }

    void windowAndItsBoxes()
    {
        QWidget main;
        MaintenanceWindow *w = maintenanceWindow(&main);
        QCOMPARE(maintenanceWindow(&main), w); // one per main window
        QVERIFY(w->isWindow());
        QCOMPARE(w->objectName(), QStringLiteral("maintenance"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Recherche de maintenance"));
        QCOMPARE(w->findChild<QLabel *>("Label4")->text(),
                 QStringLiteral("Du") + QString(38, ' ') + QStringLiteral("Au:"));
        // Nobody types into the boxes, yet their text is drawn as text, not
        // greyed out as a disabled box's would be.
        for (const char *box : {"materielmaint", "numseriemaint", "ouinonmaint", "dumaint", "aumaint"}) {
            auto *edit = w->findChild<QLineEdit *>(box);
            QVERIFY2(edit->isEnabled() && edit->isReadOnly(), box);
            QCOMPARE(edit->focusPolicy(), Qt::NoFocus);
        }
        // "Est en maintenance :" is drawn whole, its " :" beside the flag
        // box rather than under it, and the box holds its letter.
        auto *caption = w->findChild<QLabel *>("Label3");
        auto *flag = w->findChild<QLineEdit *>("ouinonmaint");
        QCOMPARE(caption->text(), QStringLiteral("Est en maintenance :"));
        QVERIFY(flag->x() >= caption->x() + caption->fontMetrics().horizontalAdvance(caption->text()));
        QVERIFY(flag->geometry().right() < w->width());
        // Frame and inner margins take about 4 pixels a side.
        QVERIFY(flag->width() >= flag->fontMetrics().horizontalAdvance(QStringLiteral("O")) + 8);
        QCOMPARE(w->recordSource()->objectName(), QStringLiteral("baseRv"));

        test::FakeDialogs dialogs;
        w->lookUp(QStringLiteral("Monnayeur"), QStringLiteral("MN3-01-4527"));
        QVERIFY(w->isVisible());
        // The answer is drawn at full contrast: its darkest pixel against the
        // box's ground.
        for (const char *name : {"ouinonmaint", "numseriemaint"}) {
            auto *box = w->findChild<QLineEdit *>(name);
            const QImage drawn = box->grab().toImage();
            const QColor ground = box->palette().color(QPalette::Base);
            double best = 1;
            for (int y = 3; y < drawn.height() - 3; ++y)
                for (int x = 3; x < drawn.width() - 3; ++x)
                    best = qMax(best, contrastRatio(ground, drawn.pixelColor(x, y)));
            QVERIFY2(best >= 7, name);
        }
        ORVANE_CLICK(w->findChild<QPushButton *>("Command1"));
        QVERIFY(!w->isVisible());
        QCOMPARE(text(*w, "ouinonmaint"), QStringLiteral("Oui")); // kept until the next lookup
    }

    void failures_data()
    {
        QTest::addColumn<QString>("path");      // cheminbaseb; "<absent>" for none
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("cleared");  // the previous answer is gone
        QTest::newRow("empty serial")
            << kTrade << "" << QStringLiteral("Veuillez entrer le numéro de série") << false;
        QTest::newRow("missing file") << "/nonexistent/b.mdb" << "MN3-01-4527" << kFailure << true;
        QTest::newRow("not a database") << QStringLiteral(ORVANE_TESTDATA "/fixtures/README.md")
                                        << "MN3-01-4527" << kFailure << true;
        QTest::newRow("built-in path holds no file") << "<absent>" << "MN3-01-4527" << kFailure
                                                     << true;
    }

    void failures()
    {
        QFETCH(QString, path);
        QFETCH(QString, serial);
        QFETCH(QString, message);
        QFETCH(bool, cleared);
        test::FakeDialogs dialogs;
        QWidget main;
        MaintenanceWindow *w = maintenanceWindow(&main);
        // A first lookup finds a contract; its window is closed with "ok".
        w->lookUp(QStringLiteral("PC caisse"), QStringLiteral("PX5-A01-1062"));
        QCOMPARE(text(*w, "ouinonmaint"), QStringLiteral("O"));
        ORVANE_CLICK(w->findChild<QPushButton *>("Command1"));

        test::clearSettings();
        if (path != "<absent>")
            SettingsStore::SaveSetting("option", "option", "cheminbaseb", path);
        QFile::remove(paths::tradeDatabase());
        w->lookUp(QStringLiteral("Monnayeur"), serial);
        QCOMPARE(dialogs.messages(), QStringList{message});
        QCOMPARE(dialogs.shown().first().caption, QStringLiteral("Orvane-Pro"));
        QVERIFY(!w->isVisible());
        // A failed lookup leaves no answer at all, so that nothing reads as
        // "no contract" beside the new serial number; a refused empty serial
        // number leaves the previous lookup whole.
        const QStringList previous = {"PC caisse", "PX5-A01-1062", "O", "04/03/2001", "04/03/2002"};
        const char *boxes[] = {"materielmaint", "numseriemaint", "ouinonmaint", "dumaint", "aumaint"};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(text(*w, boxes[i]), cleared ? QString() : previous[i]);
        QCOMPARE(w->recordSource()->databaseName(),
                 path == "<absent>" ? paths::tradeDatabase() : path);
    }

    // With no trade database configured the lookup reads the same built-in
    // file the sale sheet reads.
    void noPathUsesTheBuiltInTradeDatabase()
    {
        test::clearSettings();
        const QString builtin = paths::tradeDatabase();
        QDir().mkpath(QFileInfo(builtin).path());
        QFile::remove(builtin);
        QVERIFY(QFile::copy(kTrade, builtin));
        test::FakeDialogs dialogs;
        QWidget main;
        MaintenanceWindow *w = maintenanceWindow(&main);
        w->lookUp(QStringLiteral("PC caisse"), QStringLiteral("PX5-A01-1062"));
        QVERIFY(dialogs.shown().isEmpty());
        QCOMPARE(text(*w, "ouinonmaint"), QStringLiteral("O"));
        QFile::remove(builtin);
    }
};

QTEST_MAIN(MaintenanceTest)
#include "maintenance_test.moc"
