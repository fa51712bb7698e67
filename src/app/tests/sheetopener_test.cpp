/*
 * Tests opening each of the five sheets from its toolbar button in a real main window. It checks
 * which sheets stay shown, how the stored image and title flags and the picture and database paths
 * are applied, and which page the "pageencours" setting records. initTestCase installs copies of
 * both fixture databases at the built-in paths and the shipped pictures in the system data folder
 * once for the whole run. init then clears settings, installs fake dialogs, creates a sized main
 * window and stores the built-in picture path. The sheet:: numbers also index kButtons, so
 * click(n) presses sheet n's button and sheet(n) returns the window that opening created. The fake
 * dialogs record every message, and most tests require there to be none.
 */
#include "app/sheetopener.h"

#include "app/mainwindow.h"
#include "data/recordsource.h"
#include "fakedialogs.h"
#include "platform/paths.h"
#include "settings/settingsstore.h"
#include "sheets/sheetfacts.h"
#include "sheets/sheetregistry.h"
#include "sheets/sheetwindow.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace orvane;

namespace {

// Indexed by sheet number: 0 return, 1 loan, 2 calls, 3 rental, 4 sale; the stored page uses the
// same numbers.
const char *const kButtons[] = {"Command3", "Command2", "Gestionappels", "location", "vente"};

void saveOption(const QString &key, const QString &value)
{
    SettingsStore::SaveSetting(QStringLiteral("option"), QStringLiteral("option"), key, value);
}

// "absent" comes back when no page was ever stored, so it cannot be mistaken for any sheet number.
QString activeSheet()
{
    return SettingsStore::GetSetting(QStringLiteral("pageencours"), QStringLiteral("pgcours"),
                                     QStringLiteral("page"), QStringLiteral("absent"));
}

// Copies a file, writable, creating its folder.
bool copyTo(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).path());
    QFile::remove(to);
    // QFile::copy does not overwrite an existing file, hence the remove; owner read and write
    // permissions let the copies be written.
    return QFile::copy(from, to)
        && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

// Opening a sheet from its toolbar button, in the real main window, with the
// fixture databases at the built-in paths and the shipped pictures installed
// in the system data folder.
class SheetOpenerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void freshInstallation();
    void hideRules_data();
    void hideRules();
    void flags_data();
    void flags();
    void missingPictureFile_data();
    void missingPictureFile();
    void builtinPicturePathsNameRealFiles_data();
    void builtinPicturePathsNameRealFiles();
    void databasePathFromSettings();
    void returnSheetLoadsOnFirstOpening_data();
    void returnSheetLoadsOnFirstOpening();
    void returnSheetLoadFailureEndsOneOpening();
    void fermerKeepsTheActiveSheet();

private:
    void click(int sheet);
    // Returns the sheet's window, or null if that sheet was never created. The registry is fetched
    // from the current main window each time because init replaces the window.
    SheetWindow *sheet(int number) const { return registry()->existing(number); }
    SheetRegistry *registry() const { return SheetRegistry::of(main_); }

    // Reset in cleanup only after the windows are destroyed, so anything shown while they close
    // still reaches the fakes.
    std::unique_ptr<test::FakeDialogs> dialogs_;
    MainWindow *main_ = nullptr;
};

void SheetOpenerTest::initTestCase()
{
    const QString fixtures = QStringLiteral(ORVANE_TESTDATA "/fixtures/orvane/plain/");
    QVERIFY(copyTo(fixtures + "orvane2001v3.mdb", paths::serviceDatabase()));
    QVERIFY(copyTo(fixtures + "orvane2001v3b.mdb", paths::tradeDatabase()));
    // As installed: the application's own pictures in the system data folder.
    const QString pictures = QStringLiteral(ORVANE_TESTDATA "/../tools/pictures/");
    const QString installed = test::systemDataFolder() + QStringLiteral("/orvane/");
    QVERIFY(copyTo(pictures + "orvane.jpeg", installed + "orvane.jpeg"));
    QVERIFY(copyTo(pictures + "orvane2.jpg", installed + "orvane2.jpg"));
}

void SheetOpenerTest::init()
{
    test::clearSettings();
    dialogs_ = std::make_unique<test::FakeDialogs>();
    main_ = MainWindow::create();
    main_->resize(1240, 780);
    main_->show();
    // A chosen picture, unless a test says otherwise.
    saveOption(QStringLiteral("cheminimage"), QStringLiteral("c:\\orvane\\orvane.jpeg"));
}

void SheetOpenerTest::cleanup()
{
    test::destroyAllWindows();
    main_ = nullptr;
    dialogs_.reset();
}

void SheetOpenerTest::click(int number)
{
    QPushButton *button = main_->toolButton(QLatin1String(kButtons[number]));
    QVERIFY(button);
    // A hidden or disabled button fails the test instead of being clicked to no effect.
    QVERIFY(button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

void SheetOpenerTest::freshInstallation()
{
    // Clears the picture path that init stored, so this opening runs as on a first start with no
    // picture chosen.
    test::clearSettings();
    click(sheet::Calls);
    QCOMPARE(dialogs_->messages(), QStringList{QStringLiteral("Aucune image n'a été définie")});
    SheetWindow *calls = sheet(sheet::Calls);
    QVERIFY(calls && calls->isSheetShown());
    QCOMPARE(calls->recordSource().databaseName(), paths::serviceDatabase());
    QVERIFY(calls->image1()->isVisible());
    QVERIFY(calls->titleLabel()->isVisible());
    // The calls sheet's own background is cleared by the empty setting.
    QVERIFY(calls->backgroundPicture().isNull());
    // "2" is the calls sheet's number.
    QCOMPARE(activeSheet(), QStringLiteral("2"));
    // Every opening says it again.
    click(sheet::Calls);
    // The missing picture is not remembered: each opening reports it again.
    QCOMPARE(dialogs_->messages().size(), 2);
}

void SheetOpenerTest::hideRules_data()
{
    QTest::addColumn<QList<int>>("opened");     // buttons clicked, in order
    QTest::addColumn<QList<int>>("alsoShown");  // then shown by hand before the last click
    QTest::addColumn<QList<int>>("visible");    // sheets visible at the end
    // Read together, the rows say this: loan and return hide each other, rental hides return, sale
    // and loan, and sale hides loan, return and rental. Return does not hide rental, and calls
    // neither hides nor is hidden. For example, "loan then return" leaves only return visible and
    // stores page "0".
    const int R = sheet::Return, L = sheet::Loan, C = sheet::Calls, T = sheet::Rental, S = sheet::Sale;
    QTest::newRow("loan") << QList<int>{L} << QList<int>{} << QList<int>{L};
    QTest::newRow("rental then return") << QList<int>{T, R} << QList<int>{} << QList<int>{R, T};
    QTest::newRow("loan then calls") << QList<int>{L, C} << QList<int>{} << QList<int>{L, C};
    QTest::newRow("calls then loan") << QList<int>{C, L} << QList<int>{} << QList<int>{L, C};
    QTest::newRow("loan then return") << QList<int>{L, R} << QList<int>{} << QList<int>{R};
    QTest::newRow("return then loan") << QList<int>{R, L} << QList<int>{} << QList<int>{L};
    QTest::newRow("return then rental") << QList<int>{R, T} << QList<int>{} << QList<int>{T};
    QTest::newRow("sale over loan, return, rental")
        << QList<int>{T, R, S} << QList<int>{L} << QList<int>{S};
    QTest::newRow("sale beside calls") << QList<int>{C, T, R, S} << QList<int>{L} << QList<int>{C, S};
    QTest::newRow("rental over sale and loan") << QList<int>{S, T} << QList<int>{L, S} << QList<int>{T};
    QTest::newRow("same sheet twice") << QList<int>{S, S} << QList<int>{} << QList<int>{S};
}

void SheetOpenerTest::hideRules()
{
    QFETCH(QList<int>, opened);
    QFETCH(QList<int>, alsoShown);
    QFETCH(QList<int>, visible);
    for (int i = 0; i < opened.size(); ++i) {
        // Extra sheets are shown by hand just before the final click, so the final opening alone
        // must hide them.
        if (i == opened.size() - 1) {
            for (int s : alsoShown)
                registry()->sheet(s)->showSheet();
        }
        click(opened[i]);
    }
    QVERIFY2(dialogs_->shown().isEmpty(), qPrintable(dialogs_->messages().join(" | ")));
    // Every sheet number is checked; one never created counts as not shown.
    for (int s = 0; s < sheet::Count; ++s) {
        const bool shown = sheet(s) && sheet(s)->isSheetShown();
        QVERIFY2(shown == visible.contains(s), qPrintable(QStringLiteral("sheet %1").arg(s)));
    }
    // The stored page names the last sheet clicked.
    QCOMPARE(activeSheet(), QString::number(opened.last()));
}

void SheetOpenerTest::flags_data()
{
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("imageFlag");
    QTest::addColumn<QString>("titleFlag");
    QTest::addColumn<bool>("before");       // state of both controls before the opening
    QTest::addColumn<bool>("imageShown");
    QTest::addColumn<bool>("titleShown");
    // "1" shows, "0" hides, and any other value leaves the control as it was. "optionimage" is one
    // key for every sheet, while each sheet's title flag key comes from its sheetFacts.
    const int R = sheet::Return, L = sheet::Loan, C = sheet::Calls, T = sheet::Rental, S = sheet::Sale;
    QTest::newRow("loan 0 0") << L << "0" << "0" << true << false << false;
    QTest::newRow("loan 1 1") << L << "1" << "1" << false << true << true;
    QTest::newRow("loan 2 keeps shown") << L << "2" << "2" << true << true << true;
    QTest::newRow("loan 2 keeps hidden") << L << "2" << "2" << false << false << false;
    QTest::newRow("return 0 1") << R << "0" << "1" << true << false << true;
    QTest::newRow("calls 1 0") << C << "1" << "0" << true << true << false;
    QTest::newRow("rental abc keeps") << T << "abc" << "abc" << false << false << false;
    QTest::newRow("sale 1 0") << S << "1" << "0" << true << true << false;
    QTest::newRow("sale 0 1 from hidden") << S << "0" << "1" << false << false << true;
}

void SheetOpenerTest::flags()
{
    QFETCH(int, sheet);
    QFETCH(QString, imageFlag);
    QFETCH(QString, titleFlag);
    QFETCH(bool, before);
    QFETCH(bool, imageShown);
    QFETCH(bool, titleShown);

    // The first click creates and shows the sheet with init's settings. Both controls are then
    // forced to `before` and the flags stored, so the second click alone decides the result.
    click(sheet);
    SheetWindow *w = this->sheet(sheet);
    QVERIFY(w && w->isSheetShown());
    w->image1()->setVisible(before);
    w->titleLabel()->setVisible(before);

    saveOption(QStringLiteral("optionimage"), imageFlag);
    saveOption(settings::key(sheetFacts(sheet)->titleFlag), titleFlag);
    click(sheet);
    QVERIFY(w->isSheetShown());
    QCOMPARE(w->image1()->isVisible(), imageShown);
    QCOMPARE(w->titleLabel()->isVisible(), titleShown);
    QVERIFY(dialogs_->shown().isEmpty());
}

void SheetOpenerTest::missingPictureFile_data()
{
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("message");
    QTest::newRow("return") << sheet::Return << "erreur dans l'accès de la feuille de retour";
    // Written without the accent on "acces", as users have always seen it.
    QTest::newRow("loan") << sheet::Loan << "erreur dans l'acces de la feuille de prêt";
    QTest::newRow("calls") << sheet::Calls << "erreur dans l'accès de la feuille des appels";
    QTest::newRow("rental") << sheet::Rental << "erreur dans l'accès de la feuille de location";
    QTest::newRow("sale") << sheet::Sale << "erreur dans l'accès de la feuille de vente";
}

void SheetOpenerTest::missingPictureFile()
{
    QFETCH(int, sheet);
    QFETCH(QString, message);
    // A picture path that names no file, with the image flag "0", so the checks below can see that
    // the steps before the picture load still ran.
    saveOption(QStringLiteral("cheminimage"), test::rootFolder() + QStringLiteral("/nowhere.jpg"));
    saveOption(QStringLiteral("optionimage"), QStringLiteral("0"));
    click(sheet);
    QCOMPARE(dialogs_->messages(), QStringList{message});
    // The page is stored even though the opening fails.
    QCOMPARE(activeSheet(), QString::number(sheet));
    SheetWindow *w = this->sheet(sheet);
    QVERIFY(w);
    // The sheet window exists but is not shown.
    QVERIFY(!w->isSheetShown());
    // The steps before the picture stay done: path set, flag applied.
    QVERIFY(!w->recordSource().databaseName().isEmpty());
    QVERIFY(w->image1()->isHidden());

    // A file that is not a picture fails the same way.
    const QString notPicture = test::rootFolder() + QStringLiteral("/not-a-picture.jpg");
    QFile f(notPicture);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("plain text");
    f.close();
    saveOption(QStringLiteral("cheminimage"), notPicture);
    click(sheet);
    // Each failed opening shows its message again.
    QCOMPARE(dialogs_->messages(), (QStringList{message, message}));
    QVERIFY(!w->isSheetShown());
}

void SheetOpenerTest::builtinPicturePathsNameRealFiles_data()
{
    QTest::addColumn<QString>("stored");
    // Windows-style paths such as the options and the picture chooser store them; each must still
    // lead to a real picture in the system data folder.
    QTest::newRow("options ok") << "c:\\orvane\\orvane.jpeg";
    QTest::newRow("picture chooser cancelled") << "c:\\orvane\\orvane2.jpg";
}

void SheetOpenerTest::builtinPicturePathsNameRealFiles()
{
    QFETCH(QString, stored);
    saveOption(QStringLiteral("cheminimage"), stored);
    // Only the loan, calls and sale sheets are checked for a loaded background picture here.
    for (int s : {sheet::Loan, sheet::Calls, sheet::Sale}) {
        click(s);
        QVERIFY2(dialogs_->shown().isEmpty(), qPrintable(dialogs_->messages().join(" | ")));
        QVERIFY(sheet(s)->isSheetShown());
        QVERIFY(!sheet(s)->backgroundPicture().isNull());
    }
}

void SheetOpenerTest::databasePathFromSettings()
{
    // An empty "cheminbase" falls back to the built-in service path. "cheminbaseb" is used exactly
    // as stored, even though no file exists there, because the path is only set and not opened.
    saveOption(QStringLiteral("cheminbase"), QString());
    saveOption(QStringLiteral("cheminbaseb"), QStringLiteral("/srv/orvane/commerce.mdb"));
    click(sheet::Loan);
    click(sheet::Calls);
    click(sheet::Sale);
    click(sheet::Rental);
    QCOMPARE(sheet(sheet::Loan)->recordSource().databaseName(), paths::serviceDatabase());
    QCOMPARE(sheet(sheet::Calls)->recordSource().databaseName(), paths::serviceDatabase());
    QCOMPARE(sheet(sheet::Sale)->recordSource().databaseName(), QStringLiteral("/srv/orvane/commerce.mdb"));
    QCOMPARE(sheet(sheet::Rental)->recordSource().databaseName(), QStringLiteral("/srv/orvane/commerce.mdb"));
    // The opening sets the path and nothing else: no selection is run.
    QVERIFY(!sheet(sheet::Sale)->recordSource().isOpen());
    QCOMPARE(sheet(sheet::Sale)->recordSource().recordSource(), QStringLiteral("vente"));
    // The sale and rental record sources have object names that differ only in case: "baseRb" and
    // "BaseRb".
    QCOMPARE(sheet(sheet::Sale)->recordSource().objectName(), QStringLiteral("baseRb"));
    QCOMPARE(sheet(sheet::Rental)->recordSource().objectName(), QStringLiteral("BaseRb"));
}

// Whichever of these sheets opens first, the return sheet ends up created and loaded with its full
// selection; the row names say loan, rental and sale reach it by hiding it.
void SheetOpenerTest::returnSheetLoadsOnFirstOpening_data()
{
    QTest::addColumn<int>("first");
    QTest::newRow("return itself") << sheet::Return;
    QTest::newRow("loan hides it") << sheet::Loan;
    QTest::newRow("rental hides it") << sheet::Rental;
    QTest::newRow("sale hides it") << sheet::Sale;
}

void SheetOpenerTest::returnSheetLoadsOnFirstOpening()
{
    QFETCH(int, first);
    click(first);
    QVERIFY2(dialogs_->shown().isEmpty(), qPrintable(dialogs_->messages().join(" | ")));
    QVERIFY(sheet(first)->isSheetShown());
    SheetWindow *ret = sheet(sheet::Return);
    QVERIFY(ret);
    RecordSource &source = ret->recordSource();
    // The trailing space is part of the expected selection text.
    QCOMPARE(source.recordSource(), QStringLiteral("SELECT * FROM orvane2001 "));
    QVERIFY(source.isOpen());
    QVERIFY(source.hasCurrentRecord());
    // A current record is loaded, so the client box is filled.
    QVERIFY(!ret->boxText(QStringLiteral("clientS1")).isEmpty());
}

void SheetOpenerTest::returnSheetLoadFailureEndsOneOpening()
{
    // The service database is missing: the return sheet's load step fails
    // when the loan sheet's opening creates it.
    saveOption(QStringLiteral("cheminbase"), test::rootFolder() + QStringLiteral("/absent.mdb"));
    click(sheet::Loan);
    // The return sheet's load failure is reported with the loan sheet's message, and the loan
    // opening stops there.
    QCOMPARE(dialogs_->messages(), QStringList{QStringLiteral("erreur dans l'acces de la feuille de prêt")});
    QVERIFY(!sheet(sheet::Loan)->isSheetShown());
    QVERIFY(sheet(sheet::Return));
    // The return sheet exists now and does not load again: the next opening
    // goes through.
    click(sheet::Loan);
    // No new message: the second opening raised nothing.
    QCOMPARE(dialogs_->messages().size(), 1);
    QVERIFY(sheet(sheet::Loan)->isSheetShown());
}

void SheetOpenerTest::fermerKeepsTheActiveSheet()
{
    click(sheet::Sale);
    // The sale sheet's own "Command1" button hides it but leaves page "4" stored.
    ORVANE_CLICK(sheet(sheet::Sale)->findChild<QPushButton *>(QStringLiteral("Command1")));
    QVERIFY(!sheet(sheet::Sale)->isSheetShown());
    QCOMPARE(activeSheet(), QStringLiteral("4"));
}

QTEST_MAIN(SheetOpenerTest)
#include "sheetopener_test.moc"
