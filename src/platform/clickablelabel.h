#pragma once

#include <QLabel>

namespace orvane {

// A label the user can click, as a link is clicked: it shows a pointing hand
// and emits clicked() when the left button is released over it. It also
// takes the keyboard focus from Tab and answers Space and Return.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(const QString &text, QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool pressed_ = false;
};

} // namespace orvane
