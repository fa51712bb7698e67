#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace jet {
class Error;
}

namespace orvane {

class RecordSource;

// The user's steps that write what was typed into a sheet (a move, "Nouveau",
// "Enregistrer", a new selection, "Effacer", leaving the program) run through
// here, so that a write never fails without a word and nothing typed is lost
// without the user's say. Every message goes through Dialogs.
//
//  - Another desk changed the record since it was shown: the user keeps
//    either version ("Garder ma version" writes the boxes over the stored
//    record, then the step goes on; "Prendre la sienne" shows the stored
//    record, typing dropped) or cancels (the step is not made, the typing
//    stays). The same when another desk deleted it: keeping stores it again.
//  - The file is busy (another desk holds it past the engine's wait): the
//    busy message; the step is not made, the typing stays.
//  - Any other refused write: failedWriteMessage(); the step is not made,
//    the typing stays.
namespace writeguard {

// Runs `step` on `source` (a sheet's record source). Returns true when the
// step was made, false when it was not and the user was told why (or chose
// to stay). Any other failure (nothing open, no record to move to, a
// selection not understood) is thrown on to the caller, as `step` threw it.
bool run(QWidget *parent, RecordSource &source, const std::function<void()> &step);

// The same for "Effacer"'s delete: when another desk changed the record
// since it was shown, asks whether to delete it all the same; otherwise
// the record shows as stored now.
bool runDelete(QWidget *parent, RecordSource &source, const std::function<void()> &step);

// The one message for a write the engine refused: the reason in French, the
// engine's own text, and that the typing is kept.
QString failedWriteMessage(const jet::Error &error);
QString busyMessage();
QString changedElsewhereMessage();
QString deletedElsewhereMessage();

// Shows the message a failure of a write calls for (busy, or refused).
void report(QWidget *parent, const jet::Error &error);

} // namespace writeguard
} // namespace orvane
