#pragma once

#include <QLineEdit>

namespace orvane {

// A one-line text box that takes at most a given number of characters from
// the user (typed or pasted text beyond the limit is dropped), while text set
// by code — a record loaded into the box — is shown whole. A plain
// QLineEdit::setMaxLength would cut a longer stored value as soon as it is
// loaded, and the next edit of the box would write the shortened value back.
class LineBox : public QLineEdit {
    Q_OBJECT
public:
    explicit LineBox(QWidget *parent = nullptr);

    // 0 means no limit.
    void setMaxChars(int maxChars) { maxChars_ = maxChars; }
    int maxChars() const { return maxChars_; }

private:
    void onTextEdited(const QString &text);

    int maxChars_ = 0;
    QString last_;   // the text before the latest change
};

} // namespace orvane
