#pragma once

#include <QColor>

class QWidget;

namespace orvane {

// The text of a label must stand out from whatever is drawn behind it: the
// dark ground, our own pictures or a picture the user chose. The sheets keep
// their label colours; behind the text of each label lies a plate, black or
// white (whichever the colour stands out from more), just opaque enough that
// the text reaches kMinContrast over any picture.

// Contrast ratio of two opaque colours (relative luminance, as the web's
// accessibility guidelines define it): 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

// The least contrast a label's text reaches against what lies behind it.
inline constexpr double kMinContrast = 4.5;

// The plate behind text of colour `text` (its alpha ignored).
QColor plateFor(const QColor &text);

// Draws the plate behind the text of every label of `sheet` but its picture
// element, from now on, in the label's own text colour at each painting.
void plateLabels(QWidget *sheet);

} // namespace orvane
