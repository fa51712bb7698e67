#include "sheets/labelplate.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The grey level (0..1) whose luminance is `lum`.
double greyOf(double lum)
{
    lum = std::clamp(lum, 0.0, 1.0);
    return lum <= 0.0031308 ? lum * 12.92 : 1.055 * std::pow(lum, 1 / 2.4) - 0.055;
}

// Aimed a little above the minimum, so that rounding and smoothing of the
// picture never bring a pixel under it.
constexpr double kAim = kMinContrast + 0.2;

class Plate : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *label = qobject_cast<QLabel *>(watched);
        if (event->type() != QEvent::Paint || !label || label->text().isEmpty())
            return false;
        // Painted before the label paints its text over it.
        const int flags = int(QStyle::visualAlignment(label->layoutDirection(), label->alignment()))
            | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect area = label->contentsRect();
        const QRect text = label->fontMetrics().boundingRect(area, flags, label->text());
        QPainter painter(label);
        painter.fillRect(text.adjusted(-2, 0, 2, 0).intersected(label->rect()),
                         plateFor(label->palette().color(QPalette::WindowText)));
        return false;
    }
};

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor plateFor(const QColor &text)
{
    const double lt = luminance(text);
    if (contrastRatio(text, Qt::black) >= contrastRatio(text, Qt::white)) {
        // Black, over a white picture at worst: the blend may be no lighter
        // than the grey the text needs.
        const double grey = greyOf((lt + 0.05) / kAim - 0.05);
        return QColor(0, 0, 0, std::clamp(int(std::ceil((1 - grey) * 255)), 0, 255));
    }
    // White, over a black picture at worst.
    const double grey = greyOf(kAim * (lt + 0.05) - 0.05);
    return QColor(255, 255, 255, std::clamp(int(std::ceil(grey * 255)), 0, 255));
}

void plateLabels(QWidget *sheet)
{
    auto *plate = new Plate(sheet);
    for (QLabel *label : sheet->findChildren<QLabel *>()) {
        if (label->objectName() != QLatin1String("Image1"))
            label->installEventFilter(plate);
    }
}

} // namespace orvane
