/*
 * Carries out the toolbar record commands on the active sheet's record source. Each public method
 * reads the sheet number, gets the sheet from the provider, and runs its record operation through
 * writeguard; a false result stops the command. need() turns a missing window or source into an
 * exception, which the command's catch maps to its own message. viewAll, search and pending share
 * select(), which swaps the source's statement, refreshes, and restores the old statement when the
 * refresh is refused.
 */
#include "commands/recordcommands.h"

#include "data/recordsource.h"
#include "data/schema.h"
#include "platform/dialogs.h"
#include "settings/settings.h"
#include "sheets/writeguard.h"

#include <QLabel>
#include <QLineEdit>

#include <exception>
#include <stdexcept>

namespace orvane {

namespace {

// Any failure of a step: the engine's errors and the record source's own.
struct Failed : std::runtime_error {
    // Thrown by need(), so a sheet that cannot be had takes the same catch path as engine errors.
    Failed() : std::runtime_error("sheet unavailable") {}
};

SheetHandle need(const RecordCommands::SheetProvider &sheets, int n)
{
    // An empty provider is treated like a sheet that cannot be had.
    SheetHandle h = sheets ? sheets(n) : SheetHandle{};
    if (!h.window || !h.source)
        throw Failed();
    return h;
}

// Only labels and one-line boxes take the text; any other widget is left as it is.
void setText(QWidget *w, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        label->setText(text);
    else if (auto *box = qobject_cast<QLineEdit *>(w))
        box->setText(text);
}

} // namespace

RecordCommands::RecordCommands(SheetProvider sheets, QWidget *dialogParent, QObject *parent)
    : QObject(parent), sheets_(std::move(sheets)), dialogParent_(dialogParent)
{
}

void RecordCommands::newRecord()
{
    // An absent key counts as sheet 0.
    const std::optional<int> n = activesheet::read(true);
    if (!activesheet::isSheet(n)) {
        Dialogs::instance().message(
            dialogParent_,
            QStringLiteral("Aucune base n'est définie, veuillez vérifier le chemin dans Option\""));
        return;
    }
    SheetHandle h;
    try {
        // Creating the sheet may throw; the command then ends without a message.
        h = sheets_ ? sheets_(*n) : SheetHandle{};
    } catch (const std::exception &) {
        return;
    }
    // Without a window there is no author label to fill, so the command ends.
    if (!h.window)
        return;
    bool started = false;
    bool wasOpen = false;
    // A sheet without a source still gets the name stamped below, because started and wasOpen both
    // stay false.
    if (h.source) {
        // A sheet opened but never selected: its records are selected
        // first, so that the new record has somewhere to go.
        if (!h.source->isOpen() && !h.source->databaseName().isEmpty()) {
            try {
                // A failed refresh is swallowed; wasOpen below then records the source as closed.
                h.source->Refresh();
            } catch (const std::exception &) {
            }
        }
        // Read after the refresh, so a source the refresh opened counts as open.
        wasOpen = h.source->isOpen();
        try {
            started = writeguard::run(dialogParent_, *h.source,
                                      [&h] { h.source->Recordset().AddNew(); });
        } catch (const std::exception &) {
        }
    }
    // With the source open, a failed start leaves the previous record
    // current: stamping it would rewrite its author.
    if (!started && wasOpen)
        return;
    const QString user = settings::userName();
    // A sheet with no table or no author field ends here with nothing stamped.
    const TableInfo *table = schema::tableForSheet(*n);
    const FieldInfo *author = table ? table->author() : nullptr;
    if (!author)
        return;
    // The label is found by the author field's box name; a sheet without that box is left
    // untouched.
    if (QWidget *label = h.window->findChild<QWidget *>(author->box))
        setText(label, user);
}

void RecordCommands::save()
{
    try {
        // An absent key counts as sheet 0; any other number outside 0..4 returns without a
        // message.
        const std::optional<int> n = activesheet::read(true);
        if (!activesheet::isSheet(n))
            return;
        const SheetHandle h = need(sheets_, *n);
        // A refused write ends silently; only exceptions lead to the error message.
        if (!writeguard::run(dialogParent_, *h.source, [&h] { h.source->UpdateRecord(); }))
            return;
        // A new record nobody typed into is not stored and stays shown.
        if (h.source->isAddingNew())
            return;
        OpenRecordset &set = h.source->Recordset();
        // Bookmarking LastModified makes the record just written current, instead of wherever the
        // cursor was left.
        set.setBookmark(set.LastModified());
    } catch (const std::exception &) {
        Dialogs::instance().message(dialogParent_,
                                    QStringLiteral("erreur dans l'enregistrement des données"));
    }
}

void RecordCommands::remove()
{
    // One text serves every failure of this command.
    const QString failure = QStringLiteral("Pas d'enregistrement en cours à effacer");
    try {
        const std::optional<int> n = activesheet::read(true);
        if (!activesheet::isSheet(n)) {
            Dialogs::instance().message(dialogParent_, failure);
            return;
        }
        // need() runs before the question, so a sheet that cannot be had shows the failure without
        // asking.
        const SheetHandle h = need(sheets_, *n);
        if (!Dialogs::instance().question(dialogParent_,
                                          QStringLiteral("Etes-vous sûr de vouloir effacer cette donnée?"),
                                          QStringLiteral("Confirmation de la suppression d'un donnée")))
            return;
        // Deleting a new record drops it and shows again the record it was
        // started from: there is no move to make.
        const auto deleteAndMoveBack = [this, &h] {
            // Taken before the delete, so the move below depends on the record as it was.
            const bool wasNew = h.source->isAddingNew();
            OpenRecordset &set = h.source->Recordset();
            // A refused delete returns without moving.
            if (!writeguard::runDelete(dialogParent_, *h.source, [&set] { set.Delete(); }))
                return;
            if (!wasNew)
                set.MovePrevious();
        };
        // On the return sheet, errors after the question are swallowed here. Other sheets let them
        // reach the outer catch and its message.
        if (*n == 0) {
            try {
                deleteAndMoveBack();
            } catch (const std::exception &) {
            }
            return;
        }
        deleteAndMoveBack();
    } catch (const std::exception &) {
        Dialogs::instance().message(dialogParent_, failure);
    }
}

// Shared by the three selection commands. statement is called only after the number and the sheet
// check out, so search asks for a name only then.
void RecordCommands::select(std::optional<int> n, const QString &failure,
                            const std::function<QString(int)> &statement)
{
    try {
        if (!activesheet::isSheet(n)) {
            Dialogs::instance().message(dialogParent_, failure);
            return;
        }
        const SheetHandle h = need(sheets_, *n);
        const QString s = statement(*n);
        // Kept so the selection can be put back if the refresh is refused.
        const QString previous = h.source->recordSource();
        h.source->setRecordSource(s);
        // The typing pending on the current record is written first; when
        // it cannot be, the selection stays as it was.
        if (!writeguard::run(dialogParent_, *h.source, [&h] { h.source->Refresh(); }))
            h.source->setRecordSource(previous);
    } catch (const std::exception &) {
        Dialogs::instance().message(dialogParent_, failure);
    }
}

void RecordCommands::viewAll()
{
    // Passing false leaves an absent key as no number, which isSheet rejects inside select.
    select(activesheet::read(false),
           QStringLiteral("Aucune donnée définie, veuillez ouvrir une feuille ou définir le chemin "
                          "des bases dans Options"),
           [](int n) { return schema::wholeTableStatement(*schema::tableForSheet(n)); });
}

void RecordCommands::search()
{
    // The input box opens inside select, after the sheet checks. Whatever text it returns is
    // handed as it is to searchStatement.
    select(activesheet::read(true), QStringLiteral(" Aucune donnée à rechercher"), [this](int n) {
        const QString name = Dialogs::instance().input(dialogParent_,
                                                       QStringLiteral("Tapez le nom du client"));
        return schema::searchStatement(*schema::tableForSheet(n), name);
    });
}

void RecordCommands::pending()
{
    select(activesheet::read(true), QStringLiteral("Aucune donnée en cours"),
           [](int n) { return schema::pendingStatement(*schema::tableForSheet(n)); });
}

} // namespace orvane
