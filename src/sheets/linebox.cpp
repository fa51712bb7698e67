#include "sheets/linebox.h"

namespace orvane {

LineBox::LineBox(QWidget *parent) : QLineEdit(parent)
{
    // textEdited only fires for the user's edits, before textChanged;
    // textChanged keeps track of every text, also the ones a record loads.
    // It reads the box rather than the signal's argument: when an edit is cut
    // back, the signal of the uncut edit still arrives afterwards.
    connect(this, &QLineEdit::textEdited, this, &LineBox::onTextEdited);
    connect(this, &QLineEdit::textChanged, this, [this] { last_ = text(); });
}

void LineBox::onTextEdited(const QString &text)
{
    const int now = int(text.size());
    const int before = int(last_.size());
    if (maxChars_ <= 0 || now <= maxChars_ || now <= before) {
        last_ = text;
        return;
    }
    // Drop what this edit added beyond the limit: the characters just before
    // the cursor, where the typed or pasted text went.
    const int excess = qMin(now - maxChars_, now - before);
    const int end = cursorPosition();
    const int start = qMax(0, end - excess);
    QString kept = text;
    kept.remove(start, end - start);
    setText(kept);
    setCursorPosition(start);
}

} // namespace orvane
