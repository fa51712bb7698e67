#pragma once

#include <QStatusBar>

class QLabel;
class QTimer;

namespace orvane {

// The main window's status bar `StatusBar1`: the text "Orvane v2.00" on the
// left, the current date and time in two panels on the right. It keeps the
// two panels up to date by itself while it is shown.
class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget *parent = nullptr);

    // The texts the panels show now (French short date, hours:minutes).
    QString dateText() const;
    QString timeText() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();

    QLabel *text_;
    QLabel *date_;
    QLabel *time_;
    QTimer *clock_;
};

} // namespace orvane
