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
    return document()->characterCount() - 1; // without the final paragraph mark
}

void MultiLineBox::dropExcess(int lengthBefore)
{
    const int now = length();
    if (maxLength_ <= 0 || now <= maxLength_ || now <= lengthBefore)
        return;
    const int excess = qMin(now - maxLength_, now - lengthBefore);
    QTextCursor cursor = textCursor();
    const int end = cursor.position();
    cursor.setPosition(qMax(0, end - excess));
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
