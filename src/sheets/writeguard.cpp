/*
 * Wraps each user step that writes to a sheet's database so that a refusal from the engine ends in
 * a French dialog and not in an uncaught error. run and runDelete both hand the step to
 * runSettling, which calls it in a loop. Success returns true. A RecordWriteError goes to a settle
 * callback supplied by the caller, which may fix the stored record and ask for another try. A busy
 * or locked file is reported and ends the attempt, and any other jet::Error is rethrown unchanged.
 * Every dialog goes through Dialogs::instance(), and reason() supplies the wording the messages
 * share.
 */
#include "sheets/writeguard.h"

#include "data/recordsource.h"
#include "platform/dialogs.h"

#include <QStringList>

#include "jet/jet.h"

namespace orvane::writeguard {

namespace {

// Busy and Locked both mean another desk holds the file, so both lead to busyMessage() and neither
// is retried here.
bool isBusy(const jet::Error &e)
{
    return e.code() == jet::ErrorCode::Busy || e.code() == jet::ErrorCode::Locked;
}

// Why the engine refused a write, as the user is told.
QString reason(jet::ErrorCode code)
{
    static const struct {
        jet::ErrorCode code;
        const char *text;
    } reasons[] = {
        {jet::ErrorCode::Conversion, "une valeur ne convient pas à son champ (une date ou un nombre mal écrit ?)"},
        {jet::ErrorCode::TooLong, "un texte est plus long que ce que son champ peut contenir"},
        {jet::ErrorCode::Required, "un champ obligatoire est vide"},
        {jet::ErrorCode::ZeroLength, "un champ n'accepte pas un texte vide"},
        {jet::ErrorCode::DuplicateKey, "une valeur existe déjà dans un champ qui n'accepte pas les doublons"},
        {jet::ErrorCode::ReadOnly, "le fichier de la base est en lecture seule"},
        {jet::ErrorCode::IndexUnsupported, "la table a un index que ce programme ne sait pas tenir à jour"},
        {jet::ErrorCode::Io, "le système a refusé l'écriture (disque plein ou fichier inaccessible ?)"},
        {jet::ErrorCode::Corrupt, "le fichier de la base est endommagé"},
        {jet::ErrorCode::NoSuchTable, "la base ne contient pas la table attendue"},
        {jet::ErrorCode::NoSuchColumn, "la base ne contient pas le champ attendu"},
        {jet::ErrorCode::Busy, "le fichier est utilisé par un autre poste"},
        {jet::ErrorCode::Locked, "le fichier est utilisé par un autre poste"},
        {jet::ErrorCode::Conflict, "un autre poste a modifié l'enregistrement"},
        {jet::ErrorCode::NoCurrentRow, "l'enregistrement n'existe plus"},
    };
    // A linear scan where the first match wins; Busy and Locked map to the same text.
    for (const auto &r : reasons) {
        if (r.code == code)
            return QString::fromUtf8(r.text);
    }
    // Any code not listed gets this generic wording, so failedWriteMessage always has a reason to
    // show.
    return QStringLiteral("la base a refusé l'écriture");
}

// Settles a refused write with the user. True when the step may run again.
bool settle(QWidget *parent, RecordSource &source, const RecordWriteError &e)
{
    // Only Conflict (the record was changed elsewhere) and NoCurrentRow (it was deleted elsewhere)
    // offer a choice; any other refused write is only reported, and the step is abandoned with the
    // typing kept.
    const bool changed = e.code() == jet::ErrorCode::Conflict;
    if (!changed && e.code() != jet::ErrorCode::NoCurrentRow) {
        report(parent, e);
        return false;
    }
    // The button order is what the index checks below rely on: 0 keeps the typing, 1 accepts the
    // stored state and 2 cancels. Only the second label depends on whether the record changed or
    // vanished.
    const QStringList answers = {
        QStringLiteral("Garder ma version"),
        changed ? QStringLiteral("Prendre la sienne") : QStringLiteral("Accepter l'effacement"),
        QStringLiteral("Annuler"),
    };
    const int answer = Dialogs::instance().choose(
        parent, changed ? changedElsewhereMessage() : deletedElsewhereMessage(), answers);
    try {
        // Any answer other than 0 or 1, such as the cancel button, falls through to false and
        // leaves the record alone.
        if (answer == 0) {
            // Writing the typing over the stored record settles the conflict, so returning true
            // makes runSettling call the step again. That call can then go on, or conflict again
            // and ask anew.
            source.overwriteStored();
            return true;
        }
        // Reloading shows the stored state and drops the typing; false then keeps the step from
        // running again.
        if (answer == 1)
            source.reloadStored();
    } catch (const jet::Error &again) {
        // If the overwrite or the reload is itself refused, the user sees that failure and the
        // step stops instead of looping.
        report(parent, again);
    }
    return false;
}

} // namespace

QString failedWriteMessage(const jet::Error &error)
{
    // %1 is the French reason for the code; %2 is the engine's own text, converted from its
    // std::string.
    return QStringLiteral("Erreur dans l'enregistrement des données : %1.\n"
                          "Votre saisie est conservée dans la feuille ; corrigez-la puis "
                          "enregistrez à nouveau.\n\nDétail : %2")
        .arg(reason(error.code()), QString::fromStdString(error.text()));
}

QString busyMessage()
{
    return QStringLiteral("Le fichier de la base est utilisé par un autre poste.\n"
                          "Réessayez dans un instant : votre saisie est conservée dans la feuille.");
}

QString changedElsewhereMessage()
{
    return QStringLiteral("Un autre poste a modifié cet enregistrement depuis que vous l'avez "
                          "affiché.\nGarder votre version (elle remplace la sienne) ou prendre la "
                          "sienne (votre saisie est abandonnée) ?");
}

QString deletedElsewhereMessage()
{
    return QStringLiteral("Un autre poste a effacé cet enregistrement depuis que vous l'avez "
                          "affiché.\nGarder votre version (elle est enregistrée à nouveau) ou "
                          "accepter l'effacement (votre saisie est abandonnée) ?");
}

void report(QWidget *parent, const jet::Error &error)
{
    // A busy file gets the short retry message. Anything else, including a RecordWriteError passed
    // in as a jet::Error, gets the full refusal with reason and detail.
    Dialogs::instance().message(parent, isBusy(error) ? busyMessage() : failedWriteMessage(error));
}

namespace {

// Runs `step` until it is made or `settle` (given the refused write) says
// not to try again. A busy file is reported; other failures go on up.
template <class Settle>
bool runSettling(QWidget *parent, const std::function<void()> &step, Settle settle)
{
    // Loops only while the settle callback returns true. Each retry runs the whole step again, so
    // a step that conflicts again asks the user again.
    for (;;) {
        try {
            step();
            return true;
        } catch (const RecordWriteError &e) {
            if (!settle(e))
                return false;
        } catch (const jet::Error &e) {
            // Engine errors that are not busy leave here unchanged, as do exceptions that are not
            // jet::Error at all.
            if (!isBusy(e))
                throw;
            report(parent, e);
            return false;
        }
    }
}

} // namespace

bool run(QWidget *parent, RecordSource &source, const std::function<void()> &step)
{
    return runSettling(parent, step,
                       [&](const RecordWriteError &e) { return settle(parent, source, e); });
}

bool runDelete(QWidget *parent, RecordSource &source, const std::function<void()> &step)
{
    return runSettling(parent, step, [&](const RecordWriteError &e) {
        // For a delete, NoCurrentRow and every refusal other than Conflict are only reported; only
        // a Conflict asks the user.
        if (e.code() != jet::ErrorCode::Conflict) {
            report(parent, e);
            return false;
        }
        const bool anyway = Dialogs::instance().question(
            parent, QStringLiteral("Un autre poste a modifié cet enregistrement depuis que vous "
                                   "l'avez affiché. L'effacer quand même ?"));
        try {
            // The record is reloaded whatever the answer. A retried delete therefore works on the
            // stored version, and a declined one leaves the sheet showing it.
            source.reloadStored();
        } catch (const jet::Error &again) {
            report(parent, again);
            // A failed reload ends the delete even when the user said yes.
            return false;
        }
        // true runs the delete again on the reloaded record; false leaves it in place.
        return anyway;
    });
}

} // namespace orvane::writeguard
