#pragma once

#include "commands/activesheet.h"

#include <QObject>

#include <functional>

namespace orvane {

// The toolbar's record commands: "Nouveau", "Enregistrer", "Effacer",
// "Voir", "Rechercher" and "En Cours". Each reads the active-sheet number
// afresh at every click and acts on that sheet's record source, whether the
// sheet is shown or hidden; a sheet that does not exist yet is created
// hidden first. None of them shows a sheet.
//
// Failures are answered as each command's contract below says; every
// message goes through Dialogs with the application's caption.
class RecordCommands : public QObject {
    Q_OBJECT
public:
    using SheetProvider = std::function<SheetHandle(int sheetNumber)>;

    // `dialogParent` parents the message and input boxes.
    RecordCommands(SheetProvider sheets, QWidget *dialogParent, QObject *parent = nullptr);

    // "Nouveau": starts a new, empty record and puts the logged-in user's name
    // (`util`) in the sheet's author label. A sheet that has a database but
    // no selection yet selects its whole table first (as "Voir" would). Failing steps are skipped
    // silently; the name is not put on a record that is still current
    // because the new one could not be started. An active-sheet number
    // outside 0..4 shows "Aucune base n'est définie, veuillez vérifier le
    // chemin dans Option"".
    void newRecord();

    // "Enregistrer": writes the boxes into the current record and makes the
    // written record current. A new record with nothing typed is not stored. Any failure shows "erreur dans
    // l'enregistrement des données". Outside 0..4 nothing happens.
    void save();

    // "Effacer": asks, then deletes the current record and moves to the
    // previous one; on a new record it drops the record instead and shows the
    // one it was started from. Failures show "Pas d'enregistrement en cours à effacer",
    // except after the question on the return sheet, where they are silent.
    // Outside 0..4 the message shows without the question.
    void remove();

    // "Voir": selects the whole table. An absent active-sheet number is a
    // failure here. Failures show "Aucune donnée définie, veuillez ouvrir une
    // feuille ou définir le chemin des bases dans Options".
    void viewAll();

    // "Rechercher": asks for a client's name, then selects that client's
    // records (the name goes into the statement as a string literal).
    // Failures show " Aucune donnée à rechercher".
    void search();

    // "En Cours": selects the records whose completion field is empty.
    // Failures show "Aucune donnée en cours".
    void pending();

private:
    void select(std::optional<int> n, const QString &failure,
                const std::function<QString(int)> &statement);

    SheetProvider sheets_;
    QWidget *dialogParent_;
};

} // namespace orvane
