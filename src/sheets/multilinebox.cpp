#include "sheets/multilinebox.h"

#include <QTextCursor>
#include <QTextDocument>

namespace orvane {

MultiLineBox::MultiLineBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    document()->setDocumentMargin(1);
}

int MultiLineBox::length() const
{
    // Each line break is stored as CR LF: two characters of the field.
    const QString text = toPlainText();
    return int(text.size() + text.count(QLatin1Char('\n')));
}

void MultiLineBox::dropExcess(int lengthBefore)
{
    const int now = length();
    if (maxLength_ <= 0 || now <= maxLength_ || now <= lengthBefore)
        return;
    // Drop what the edit added, from the cursor back, until the text fits
    // (a line break frees two characters). Positions in the document are
    // indexes in its plain text.
    const int fits = qMax(maxLength_, lengthBefore);
    const QString text = toPlainText();
    QTextCursor cursor = textCursor();
    const int end = cursor.position();
    int start = end;
    for (int over = now - fits; over > 0 && start > 0; --start)
        over -= text.at(start - 1) == QLatin1Char('\n') ? 2 : 1;
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

void MultiLineBox::keyPressEvent(QKeyEvent *event)
{
    const int before = length();
    QPlainTextEdit::keyPressEvent(event);
    dropExcess(before);
}

void MultiLineBox::inputMethodEvent(QInputMethodEvent *event)
{
    const int before = length();
    QPlainTextEdit::inputMethodEvent(event);
    dropExcess(before);
}

void MultiLineBox::insertFromMimeData(const QMimeData *source)
{
    const int before = length();
    QPlainTextEdit::insertFromMimeData(source);
    dropExcess(before);
}

} // namespace orvane
