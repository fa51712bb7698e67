#include "platform/layout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

namespace orvane {
namespace layout {

namespace {

qreal logicalDpi()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const qreal dpi = screen->logicalDotsPerInchX();
        if (dpi > 0)
            return dpi;
    }
    return 96.0;
}

} // namespace

int px(int twips)
{
    return qRound(twips * logicalDpi() / 1440.0);
}

QSize size(int widthTwips, int heightTwips)
{
    return QSize(px(widthTwips), px(heightTwips));
}

QRect rect(int leftTwips, int topTwips, int widthTwips, int heightTwips)
{
    return QRect(px(leftTwips), px(topTwips), px(widthTwips), px(heightTwips));
}

QFont font(const QString &family, double points, FontStyle style)
{
    QFont f(family);
    // The families the windows name come from another desktop; let Qt pick
    // the closest installed one of the same kind.
    if (family.contains(QLatin1String("Courier"), Qt::CaseInsensitive))
        f.setStyleHint(QFont::Monospace);
    else if (family.contains(QLatin1String("Hand"), Qt::CaseInsensitive))
        f.setStyleHint(QFont::Cursive);
    else
        f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(style.bold);
    f.setUnderline(style.underline);
    f.setItalic(style.italic);
    return f;
}

} // namespace layout
} // namespace orvane
