#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

namespace orvane {

// Window layouts are written in twips (1/1440 inch): 15 twips make one pixel
// at 96 dpi. These helpers turn them into pixels at the screen's logical
// resolution, and build the fonts the windows name (a family that is not
// installed falls back to a close one).
namespace layout {

// Pixels for a length in twips, rounded to the nearest pixel.
int px(int twips);
QSize size(int widthTwips, int heightTwips);
QRect rect(int leftTwips, int topTwips, int widthTwips, int heightTwips);

struct FontStyle {
    bool bold = false;
    bool underline = false;
    bool italic = false;
};
QFont font(const QString &family, double points, FontStyle style = {});

} // namespace layout
} // namespace orvane
