#pragma once

class QPrinter;
class QWidget;

namespace orvane {

// Prints the image of `window` (its client area as drawn, with every control
// that is not hidden and its current text) on one page of `printer`. A window
// that is not on screen is drawn off screen, without showing it. The image
// is scaled to fit the printable area, keeping its proportions, and placed
// at the top of the page, centred across it. Drawing goes through a
// recorded picture, so text stays text on the page.
//
// Returns false, having printed nothing, when the window has no size or the
// printer cannot be started.
bool printWindowImage(QWidget *window, QPrinter *printer);

} // namespace orvane
