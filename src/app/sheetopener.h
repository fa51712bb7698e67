#pragma once

class QWidget;

namespace orvane {

class SheetRegistry;

// Opening a sheet from its toolbar button. One procedure serves the five
// sheets, driven by their facts (sheets/sheetfacts.h):
//  1. store the sheet's number as the active sheet (pageencours/pgcours/page);
//  2. read its database path (cheminbase or cheminbaseb; the built-in path
//     when empty) and give it to the sheet's record source, creating the
//     sheet hidden on its first use;
//  3. hide the sheets its row names, in order (creating them hidden);
//  4. apply `optionimage` to `Image1` and the title flag to the title label
//     ("1" shows, "0" hides, anything else leaves it);
//  5. read `cheminimage`: empty gives "Aucune image n'a été définie" and
//     clears the window's background picture; otherwise the picture file
//     becomes the background picture;
//  6. show the sheet in the main window.
// Any failure from step 1 on stops the procedure with the sheet's own error
// message; the steps already done stay done (the active-sheet number is
// always stored). Nothing here refreshes a record source or changes its
// selection.
//
// Returns true when the sheet was shown.
bool openSheet(SheetRegistry &registry, int number);

// Wires the five sheet buttons of the main window's toolbar (`Command2`
// "Prêt", `Command3` "Retour", `Gestionappels`, `location`, `vente`) to
// openSheet(), creating the main window's sheet registry.
void installSheetOpeners(QWidget *mainWindow);

} // namespace orvane
