#pragma once

namespace orvane {

class MainWindow;

// Gives the main window's record-command buttons ("Nouveau", "Enregistrer",
// "Effacer", "Voir", "Rechercher", "En Cours", "@") and its menu items
// "Imprimer" and "Option" their work.
// The commands reach the sheets through the main window's sheet registry.
void installCommandsAndOptions(MainWindow &window);

} // namespace orvane
