#pragma once

#include <QLineEdit>
#include <QWidget>

namespace orvane {

// Window layouts are drawn in twips (1/1440 inch). At the desktop's
// reference resolution of 96 dots per inch one pixel is 15 twips.
inline int twipsToPixels(int twips) { return (twips + 7) / 15; }

inline void placeInTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                   twipsToPixels(height));
}

// Password boxes show every typed character as "*".
inline void maskWithStars(QLineEdit *box)
{
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}

} // namespace orvane
