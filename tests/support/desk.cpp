/*
 * Builds a test desk: it copies the fixture databases into a private temporary folder, points the
 * settings at the copies and logs a user in, then drives sheets through the buttons a user clicks.
 * Sheet numbers index kSheetButtons and choose the service or the trade file. storedRows checks
 * results by reading the file directly, not through the sheet.
 */
#include "desk.h"

#include "app/mainwindow.h"
#include "data/schema.h"
#include "settings/settings.h"
#include "sheets/sheetregistry.h"
#include "sheets/sheetwindow.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

#include "jet/jet.h"

namespace orvane::test {

namespace {

// Indexed by sheet number, so the order must follow the numbering the sheets and sheet::Rental
// use.
const char *const kSheetButtons[] = {"Command3", "Command2", "Gestionappels", "location", "vente"};

QString copyFixture(const QTemporaryDir &dir, const char *folder, const char *name)
{
    const QString to = dir.filePath(QLatin1String(name));
    QFile::copy(QStringLiteral(ORVANE_TESTDATA "/fixtures/orvane/") + QLatin1String(folder)
                    + QLatin1Char('/') + QLatin1String(name),
                to);
    // Owner read and write are set so that the copy can be opened for writing, whatever
    // permissions the fixture file has.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    return to;
}

} // namespace

QString useFixtureDatabases(const QTemporaryDir &dir, const char *folder)
{
    const QString service = copyFixture(dir, folder, "orvane2001v3.mdb");
    settings::setServicePath(service);
    settings::setTradePath(copyFixture(dir, folder, "orvane2001v3b.mdb"));
    return service;
}

Desk::Desk(const QString &user, bool tradeMissing, const char *fixtures)
{
    clearSettings();
    service_ = useFixtureDatabases(dir_, fixtures);
    trade_ = settings::tradePath();
    // The replacement path lies in the temporary folder but is never created, so the trade
    // database is missing while the service one is present.
    if (tradeMissing) {
        trade_ = dir_.filePath(QStringLiteral("absent.mdb"));
        settings::setTradePath(trade_);
    }
    // A background picture, so that opening a sheet asks nothing.
    settings::setPicturePath(QStringLiteral(ORVANE_TESTDATA "/../tools/pictures/orvane.jpeg"));
    // main_ stays null when the login fails; open() and click() check for that.
    main_ = logIn(user);
}

Desk::~Desk()
{
    // Runs before dir_ is destroyed, so the windows are gone before the temporary folder and its
    // copies are removed.
    destroyAllWindows();
}

QString Desk::fileOf(int sheetNumber) const
{
    // Sheets numbered sheet::Rental and above use the trade file; lower numbers use the service
    // file.
    return sheetNumber >= sheet::Rental ? trade_ : service_;
}

SheetWindow *Desk::open(int sheetNumber)
{
    if (!main_)
        return nullptr;
    QPushButton *button = main_->toolButton(QLatin1String(kSheetButtons[sheetNumber]));
    // Returns nullptr instead of failing when the button is hidden or disabled, so a test can
    // check that a user lacks access.
    if (!button || !button->isVisible() || !button->isEnabled())
        return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    return SheetRegistry::of(main_)->existing(sheetNumber);
}

SheetWindow *Desk::view(int sheetNumber)
{
    SheetWindow *sheet = open(sheetNumber);
    if (sheet)
        click(kVoir);
    return sheet;
}

void Desk::click(const char *toolButton)
{
    QVERIFY(main_);
    ORVANE_CLICK(main_->toolButton(QLatin1String(toolButton)));
}

void Desk::move(SheetWindow *sheet, Move move)
{
    QVERIFY(sheet);
    ORVANE_CLICK(sheet->findChild<QPushButton *>(
        QLatin1String(sheet->facts().moveButtons[static_cast<int>(move)])));
}

int Desk::storedRows(int sheetNumber) const
{
    // A separate read-only handle, so the count reflects what is stored in the file and not what a
    // sheet shows.
    auto db = jet::Database::open(fileOf(sheetNumber).toStdString(), jet::OpenMode::ReadOnly);
    auto rs = db->openTable(schema::tableForSheet(sheetNumber)->name.toStdString());
    int n = 0;
    // An empty table is checked first so that moveFirst never runs on it; the count then stays 0.
    if (!rs->empty())
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            ++n;
    return n;
}

} // namespace orvane::test
