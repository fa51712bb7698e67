#include "commands/windowprint.h"

#include <QLayout>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QWidget>

namespace orvane {

bool printWindowImage(QWidget *window, QPrinter *printer)
{
    if (!window || !printer)
        return false;
    if (!window->isVisible()) {
        // Never shown: give it the polish and geometry showing would.
        window->ensurePolished();
        if (window->layout())
            window->layout()->activate();
        if (window->size().isEmpty())
            window->adjustSize();
    }
    const QSize size = window->size();
    if (size.isEmpty())
        return false;

    QPicture picture;
    {
        QPainter recorder(&picture);
        window->render(&recorder, QPoint(), QRegion(),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }

    QPainter painter;
    if (!painter.begin(printer))
        return false;
    const QRect page = painter.viewport();
    // Replaying a picture already converts from the picture's resolution to
    // the printer's; what is left is fitting that natural size to the page.
    const qreal toDevice = qreal(printer->logicalDpiX()) / picture.logicalDpiX();
    const QSizeF natural = QSizeF(size) * toDevice;
    const qreal fit = qMin(page.width() / natural.width(), page.height() / natural.height());
    painter.translate((page.width() - natural.width() * fit) / 2, 0);
    painter.scale(fit, fit);
    painter.drawPicture(0, 0, picture);
    return painter.end();
}

} // namespace orvane
