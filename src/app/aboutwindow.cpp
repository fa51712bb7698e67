/*
 * Builds the fixed-size About window from positioned labels and an "ok" button. Every size,
 * position and font goes through the layout helpers. The title, "PRO" and the site label are
 * painted blue. The site label shows only the host of webAddress(), shows the full address as its
 * tooltip, and on click hands the address to Dialogs. "ok" hides the window rather than destroying
 * it.
 */
#include "app/aboutwindow.h"

#include "platform/clickablelabel.h"
#include "platform/dialogs.h"
#include "platform/layout.h"

#include <QLabel>
#include <QPushButton>

namespace orvane {

namespace {

// Creates a child label with an object name, geometry and font. Plain-text format keeps the text
// from being read as rich text.
QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry,
              const QFont &font)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setGeometry(geometry);
    l->setFont(font);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Edits a copy of the widget's palette and changes only WindowText, which colours the label text,
// then sets it back.
void paintBlue(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    w->setPalette(p);
}

} // namespace

QString AboutWindow::developerName()
{
    return QStringLiteral("Atelier Kerlann Logiciels");
}

QUrl AboutWindow::webAddress()
{
    return QUrl(QStringLiteral("http://www.orvane-pro.example/"));
}

// Qt::Window makes this a top-level window even when it has a parent.
AboutWindow::AboutWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("aproposv2"));
    setWindowTitle(QStringLiteral("a propos"));
    setFixedSize(layout::size(5145, 4695));

    using layout::font;
    using layout::rect;
    const QString hand = QStringLiteral("Short Hand");
    const QString sans = QStringLiteral("MS Sans Serif");
    const QString courier = QStringLiteral("Courier New");

    QLabel *title = label(this, "propos", QStringLiteral("ORVANE"), rect(360, 240, 3120, 840),
                          font(hand, 26.25, {.bold = true}));
    paintBlue(title);
    QLabel *pro = label(this, "Label4", QStringLiteral("PRO"), rect(2640, 600, 1320, 480),
                        font(hand, 14.25, {.bold = true}));
    paintBlue(pro);
    label(this, "Label1", QStringLiteral("développé par"), rect(360, 1560, 4425, 300),
          font(sans, 8.25, {.bold = true, .underline = true}));
    label(this, "Label2", developerName(), rect(360, 1980, 4425, 360), font(courier, 9.75));

    // The label's text is only the host part of the address; the full address appears in the
    // tooltip.
    auto *site = new ClickableLabel(webAddress().host(), this);
    site->setObjectName(QStringLiteral("Label3"));
    site->setGeometry(rect(360, 2700, 4425, 360));
    site->setFont(font(courier, 9.75, {.bold = true, .underline = true}));
    site->setToolTip(webAddress().toString());
    paintBlue(site);
    connect(site, &ClickableLabel::clicked, this, &AboutWindow::openWebAddress);

    auto *ok = new QPushButton(QStringLiteral("ok"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(rect(1965, 3720, 1215, 495));
    ok->setDefault(true);
    // Connecting to hide rather than close keeps the window for later showings.
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);
}

void AboutWindow::openWebAddress()
{
    Dialogs::instance().openUrl(webAddress());
}

} // namespace orvane
