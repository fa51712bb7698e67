#pragma once

#include <QPlainTextEdit>

namespace orvane {

// A text box that wraps over several lines and, like a one-line box, takes
// at most a given number of characters from the user: typed or pasted text
// beyond the limit is dropped. The limit counts what the field stores: a
// line break is stored as CR LF, two characters. Text set by code (a record loaded into the
// box) is shown whole, so a longer stored value is never cut short. The Tab
// key moves on to the next control instead of typing a tab, as in every
// other box of a sheet.
class MultiLineBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MultiLineBox(QWidget *parent = nullptr);

    // 0 means no limit.
    void setMaxLength(int maxLength) { maxLength_ = maxLength; }
    int maxLength() const { return maxLength_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // Length as stored, line breaks counted as two.
    int length() const;
    // Drops what the last user edit added beyond the limit.
    void dropExcess(int lengthBefore);

    int maxLength_ = 0;
};

} // namespace orvane
