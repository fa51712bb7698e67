#pragma once

namespace orvane {

class MainWindow;

// Gives the main window's feature buttons and menu items their work. Called
// once, when the main window is created; each feature adds its one call in
// features.cpp and finds its buttons and menu items there by objectName
// (MainWindow::toolButton, MainWindow::menuAction).
void installFeatures(MainWindow &window);

} // namespace orvane
