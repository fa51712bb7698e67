/*
 * Checks SheetRegistry against a main window with an MDI area. The registry is found through the
 * main window, and each sheet number yields one SheetWindow, created on its first request, hidden,
 * inside its own QMdiSubWindow. The return sheet's record source is opened on the service database
 * when the sheet is created. If that load throws jet::Error, the window stays registered. Closing
 * a sheet's frame only hides the sheet. initTestCase puts a writable copy of the fixture database
 * at the service path once, and init builds a fresh main window with cleared settings before each
 * test.
 */
#include "sheets/sheetregistry.h"

#include "data/recordsource.h"
#include "fakedialogs.h"
#include "platform/paths.h"
#include "settings/settingsstore.h"
#include "sheets/sheetfacts.h"
#include "sheets/sheetwindow.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace orvane;

// Sheets come into being on first use, hidden, once; the return sheet loads
// its table when it is created, with its database path already given.
class SheetRegistryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void eachSheetOnceAndHidden();
    void returnSheetLoadsOnceWithItsPath();
    void returnSheetLoadFailureLeavesTheWindow();
    void frameCloseButtonOnlyHides();

private:
    // Created before the main window and released after it, so it exists for the whole life of
    // every sheet.
    std::unique_ptr<test::FakeDialogs> dialogs_;
    std::unique_ptr<QMainWindow> main_;
    // A raw pointer that is never deleted here; it comes from SheetRegistry::of for main_.
    SheetRegistry *registry_ = nullptr;
};

void SheetRegistryTest::initTestCase()
{
    const QString target = paths::serviceDatabase();
    // QFile::copy fails when the target's folder is missing or the target already exists, so the
    // folder is created first.
    QDir().mkpath(QFileInfo(target).path());
    QVERIFY(QFile::copy(QStringLiteral(ORVANE_TESTDATA "/fixtures/orvane/plain/orvane2001v3.mdb"), target));
    // Giving the owner read and write permission makes the copy writable even if the fixture file
    // is read-only.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

void SheetRegistryTest::init()
{
    test::clearSettings();
    dialogs_ = std::make_unique<test::FakeDialogs>();
    main_ = std::make_unique<QMainWindow>();
    main_->setCentralWidget(new QMdiArea(main_.get()));
    main_->resize(1000, 700);
    main_->show();
    registry_ = SheetRegistry::of(main_.get());
    QVERIFY(registry_);
    // A second lookup for the same main window must return the same registry.
    QCOMPARE(SheetRegistry::of(main_.get()), registry_);
}

void SheetRegistryTest::cleanup()
{
    main_.reset();
    dialogs_.reset();
}

void SheetRegistryTest::eachSheetOnceAndHidden()
{
    // Out-of-range numbers, below zero or equal to sheet::Count, yield no sheet.
    QCOMPARE(registry_->sheet(-1), nullptr);
    QCOMPARE(registry_->sheet(sheet::Count), nullptr);
    for (const SheetFacts &f : allSheetFacts()) {
        // existing() looks a sheet up without creating it. It is null before the first sheet()
        // call and returns the new window afterwards.
        QCOMPARE(registry_->existing(f.number), nullptr);
        SheetWindow *w = registry_->sheet(f.number);
        QVERIFY(w);
        QCOMPARE(w->objectName(), QLatin1String(f.window));
        QCOMPARE(registry_->existing(f.number), w);
        QCOMPARE(registry_->sheet(f.number), w);
        QVERIFY(!w->isSheetShown());
        QVERIFY(qobject_cast<QMdiSubWindow *>(w->parentWidget()));
    }
    // There is one subwindow per sheet, so the repeated sheet() calls added no extra frames.
    QCOMPARE(registry_->area()->subWindowList().size(), sheet::Count);
    QVERIFY(dialogs_->shown().isEmpty());
}

void SheetRegistryTest::returnSheetLoadsOnceWithItsPath()
{
    SheetWindow *w = registry_->sheet(sheet::Return);
    RecordSource &source = w->recordSource();
    QCOMPARE(source.objectName(), QStringLiteral("BaseR"));
    QCOMPARE(source.databaseName(), paths::serviceDatabase());
    // Naming the source, setting its database path and statement, and opening it all happen during
    // the first sheet() call.
    QCOMPARE(source.recordSource(), QStringLiteral("SELECT * FROM orvane2001 "));
    QVERIFY(source.isOpen());
    const QString first = w->boxText(QStringLiteral("accordS1"));
    QVERIFY(!first.isEmpty());

    // Moving the recordset changes what accordS1 shows, which proves that the box follows the
    // current record.
    source.Recordset().MoveNext();
    const QString second = w->boxText(QStringLiteral("accordS1"));
    QVERIFY(second != first);
    // Later uses do not load again: the sheet stays on its record.
    registry_->sheet(sheet::Return);
    QCOMPARE(w->boxText(QStringLiteral("accordS1")), second);

    // The other sheets only name their table.
    QVERIFY(!registry_->sheet(sheet::Loan)->recordSource().isOpen());
    QCOMPARE(registry_->sheet(sheet::Loan)->recordSource().recordSource(), QStringLiteral("tablep"));
}

void SheetRegistryTest::returnSheetLoadFailureLeavesTheWindow()
{
    // The "cheminbase" setting is given a path under the test root to a file that is never
    // created. The sheet() call below is then expected to throw jet::Error.
    SettingsStore::SaveSetting(QStringLiteral("option"), QStringLiteral("option"),
                               QStringLiteral("cheminbase"),
                               test::rootFolder() + QStringLiteral("/missing.mdb"));
    bool failed = false;
    try {
        registry_->sheet(sheet::Return);
    } catch (const jet::Error &) {
        failed = true;
    }
    QVERIFY(failed);
    // After the throw the window is still registered. A further sheet() call returns it without
    // throwing, and its source stays closed.
    SheetWindow *w = registry_->existing(sheet::Return);
    QVERIFY(w);
    QCOMPARE(registry_->sheet(sheet::Return), w);
    QVERIFY(!w->recordSource().isOpen());
}

void SheetRegistryTest::frameCloseButtonOnlyHides()
{
    SheetWindow *w = registry_->sheet(sheet::Calls);
    w->showSheet();
    QVERIFY(w->isSheetShown());
    // The sheet gets the database and a new record so that text can be typed into its box.
    w->recordSource().setDatabaseName(paths::serviceDatabase());
    w->recordSource().Refresh();
    w->recordSource().Recordset().AddNew();
    test::typeText(w->control(QStringLiteral("clientg")), QStringLiteral("Café Prévert"));
    auto *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    frame->close();
    // Pending deferred deletions are run here, so that if closing had scheduled the window for
    // deletion it would be gone before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(registry_->existing(sheet::Calls), w);
    QVERIFY(!w->isSheetShown());
    w->showSheet();
    QVERIFY(w->isSheetShown());
    // Typed text survives hiding and showing the sheet.
    QCOMPARE(w->boxText(QStringLiteral("clientg")), QStringLiteral("Café Prévert"));
}

QTEST_MAIN(SheetRegistryTest)
#include "sheetregistry_test.moc"
