/*
 * Implements the sheet-opening procedure and wires the five sheet buttons to it. openSheet runs
 * every step inside one try block; the helpers signal a failed step by throwing OpeningFailed, and
 * any exception, from them or from the registry and settings calls, ends in the sheet's own error
 * message from its facts. Each button's connection captures the registry and its own sheet number.
 */
#include "app/sheetopener.h"

#include "data/recordsource.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "settings/settings.h"
#include "sheets/sheetdatabase.h"
#include "sheets/sheetfacts.h"
#include "sheets/sheetregistry.h"
#include "sheets/sheetwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

#include <stdexcept>

namespace orvane {
namespace {

// A failed step of the opening; its text never reaches the user, who sees
// the sheet's own message.
struct OpeningFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void applyFlag(Flag flag, QWidget *widget)
{
    // A null control counts as a failed step, so a sheet lacking its picture or title control does
    // not open.
    if (!widget)
        throw OpeningFailed("control missing");
    // Any flag other than On or Off leaves the visibility as it is.
    if (flag == Flag::On)
        widget->setVisible(true);
    else if (flag == Flag::Off)
        widget->setVisible(false);
}

// The picture file a setting names; a built-in Windows path is looked up
// where this platform keeps the application's pictures.
QPixmap loadPicture(const QString &stored)
{
    // An unreadable or missing file makes the read fail and throws, so the sheet is not shown.
    const QString file = paths::builtin(stored);
    QImageReader reader(file);
    const QImage image = reader.read();
    if (image.isNull())
        throw OpeningFailed(reader.errorString().toStdString());
    return QPixmap::fromImage(image);
}

} // namespace

bool openSheet(SheetRegistry &registry, int number)
{
    // An unknown number has no facts: nothing is stored, shown or reported.
    const SheetFacts *facts = sheetFacts(number);
    if (!facts)
        return false;
    // Message boxes use the registry's parent as owner; when that parent is not a widget the owner
    // is nullptr.
    QWidget *owner = qobject_cast<QWidget *>(registry.parent());
    try {
        settings::setActiveSheet(number);

        const QString databasePath = sheetDatabasePath(*facts);
        SheetWindow *window = registry.sheet(number);
        window->recordSource().setDatabaseName(databasePath);

        for (int hidden : facts->hides) {
            // Negative entries in the hides list are skipped.
            if (hidden >= 0)
                registry.sheet(hidden)->hideSheet();
        }

        applyFlag(settings::readFlag(settings::DisplayFlag::Image, 1), window->image1());
        applyFlag(settings::readFlag(facts->titleFlag, 1), window->titleLabel());

        const QString picture = settings::picturePath();
        // An empty picture path is not a failure: after the message the sheet still opens, with
        // its background cleared.
        if (picture.isEmpty()) {
            Dialogs::instance().message(owner, QStringLiteral("Aucune image n'a été définie"));
            window->setBackgroundPicture(QPixmap());
        } else {
            window->setBackgroundPicture(loadPicture(picture));
        }

        window->showSheet();
        return true;
    } catch (...) {
        Dialogs::instance().message(owner, QString::fromUtf8(facts->errorMessage));
        return false;
    }
}

void installSheetOpeners(QWidget *mainWindow)
{
    SheetRegistry *registry = SheetRegistry::of(mainWindow);
    if (!registry)
        return;
    // The toolbar's buttons, looked up in the toolbar first since two sheets
    // also have controls named `Command2` and `Command3`.
    QObject *toolbar = mainWindow->findChild<QObject *>(QStringLiteral("Toolbar1"));
    // Without a Toolbar1 child, the whole main window is searched instead.
    if (!toolbar)
        toolbar = mainWindow;
    const struct {
        const char *button;
        int sheet;
    } buttons[] = {
        {"Command2", sheet::Loan},
        {"Command3", sheet::Return},
        {"Gestionappels", sheet::Calls},
        {"location", sheet::Rental},
        {"vente", sheet::Sale},
    };
    for (const auto &b : buttons) {
        const QString name = QLatin1String(b.button);
        const int number = b.sheet;
        // number is copied into each lambda, so every button keeps its own sheet once the loop
        // moves on.
        auto open = [registry, number] { openSheet(*registry, number); };
        // A button is preferred and an action of that name is the fallback; a name found as
        // neither stays unwired. The registry is the connection's context, so the connection ends
        // with it.
        if (auto *button = toolbar->findChild<QAbstractButton *>(name))
            QObject::connect(button, &QAbstractButton::clicked, registry, open);
        else if (auto *action = toolbar->findChild<QAction *>(name))
            QObject::connect(action, &QAction::triggered, registry, open);
    }
}

} // namespace orvane
