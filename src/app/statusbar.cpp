/*
 * Builds the status bar from three label panels and a one-second timer that rewrites the date and
 * time panels. The timer runs only while the bar is visible: showing refreshes at once and starts
 * it, hiding stops it, so a hidden bar does no periodic work.
 */
#include "app/statusbar.h"

#include "platform/layout.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QTimer>

namespace orvane {

namespace {

QLabel *panel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(6, 0, 6, 0);
    return label;
}

} // namespace

StatusBar::StatusBar(QWidget *parent)
    : QStatusBar(parent),
      text_(panel(QStringLiteral("texte"), this)),
      date_(panel(QStringLiteral("date"), this)),
      time_(panel(QStringLiteral("heure"), this)),
      clock_(new QTimer(this))
{
    setObjectName(QStringLiteral("StatusBar1"));
    setFont(layout::font(QStringLiteral("MS Sans Serif"), 8.25, {.bold = true}));
    setFixedHeight(layout::px(375));
    setSizeGripEnabled(false);
    text_->setText(QStringLiteral("Orvane v2.00"));
    // The text panel overrides panel()'s centred alignment and gets stretch 1, so it takes all the
    // width left of the two permanent panels.
    text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    addWidget(text_, 1);
    addPermanentWidget(date_);
    addPermanentWidget(time_);
    // One second although only minutes show, so the shown minute lags the real one by at most
    // about a second.
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &StatusBar::refresh);
    // Filled once here so the panels already have text before the bar is first shown.
    refresh();
}

QString StatusBar::dateText() const
{
    return date_->text();
}

QString StatusBar::timeText() const
{
    return time_->text();
}

void StatusBar::refresh()
{
    // The French locale is built once; the fixed formats give zero-padded day, month and
    // four-digit year, and a 24-hour hours:minutes time.
    static const QLocale french(QLocale::French, QLocale::France);
    const QDateTime now = QDateTime::currentDateTime();
    date_->setText(french.toString(now.date(), QStringLiteral("dd/MM/yyyy")));
    time_->setText(french.toString(now.time(), QStringLiteral("HH:mm")));
}

void StatusBar::showEvent(QShowEvent *event)
{
    refresh();
    clock_->start();
    QStatusBar::showEvent(event);
}

void StatusBar::hideEvent(QHideEvent *event)
{
    clock_->stop();
    QStatusBar::hideEvent(event);
}

} // namespace orvane
