/*
 * Records every dialog call in shown_ and answers the calls that need input from queues, one per
 * kind, filled beforehand by the answer and cancel methods. Construction installs the object as
 * Dialogs::instance(), and destruction removes it only if it is still installed. When a queue is
 * empty at answer time, unscripted() fails the current test and the call returns a cancel-like
 * value, so the application code can carry on.
 */
#include "fakedialogs.h"

#include <QPrinter>
#include <QTest>

namespace orvane::test {

FakeDialogs::FakeDialogs()
{
    Dialogs::setInstance(this);
}

FakeDialogs::~FakeDialogs()
{
    // Another object may have replaced this one as the instance; clearing only when this is still
    // the instance leaves that other one hooked up.
    if (&Dialogs::instance() == this)
        Dialogs::setInstance(nullptr);
}

void FakeDialogs::answerQuestion(bool yes)
{
    questions_.enqueue(yes);
}

void FakeDialogs::answerChoice(int button)
{
    choices_.enqueue(button);
}

void FakeDialogs::answerInput(const QString &text)
{
    inputs_.enqueue(text);
}

void FakeDialogs::answerOpenFile(const QString &path)
{
    files_.enqueue(path);
}

void FakeDialogs::cancelOpenFile()
{
    // nullopt in the queue means the dialog is dismissed; openFile then returns false.
    files_.enqueue(std::nullopt);
}

void FakeDialogs::answerPrinterPdf(const QString &pdfPath)
{
    printers_.enqueue(pdfPath);
}

void FakeDialogs::cancelPrinter()
{
    printers_.enqueue(std::nullopt);
}

QStringList FakeDialogs::messages() const
{
    QStringList texts;
    // Only message boxes count here; questions, choices and other dialogs appear in shown() alone.
    for (const Shown &s : shown_) {
        if (s.kind == Kind::Message)
            texts << s.text;
    }
    return texts;
}

QList<QUrl> FakeDialogs::urls() const
{
    return urls_;
}

void FakeDialogs::clear()
{
    // Queued answers and the openUrl result are kept; only the record of what was shown starts
    // afresh.
    shown_.clear();
    urls_.clear();
}

bool FakeDialogs::allAnswersUsed() const
{
    // A leftover answer means a dialog the test expected never appeared.
    return questions_.isEmpty() && choices_.isEmpty() && inputs_.isEmpty() && files_.isEmpty() && printers_.isEmpty();
}

void FakeDialogs::unscripted(const char *what, const QString &text)
{
    const QByteArray note =
        QByteArray("unscripted ") + what + ": " + text.toUtf8();
    // qFail marks the test failed but returns, so each caller must still return a value.
    QTest::qFail(note.constData(), __FILE__, __LINE__);
}

void FakeDialogs::message(QWidget *parent, const QString &text, const QString &caption)
{
    // The brace list follows Shown's field order: kind, text, caption, defaultText, filters,
    // selectedFilter, selectedFile, parent, then buttons.
    shown_.append({Kind::Message, text, caption, {}, {}, -1, {}, parent});
}

bool FakeDialogs::question(QWidget *parent, const QString &text, const QString &caption)
{
    // Recorded before answering, so an unscripted question still appears in shown().
    shown_.append({Kind::Question, text, caption, {}, {}, -1, {}, parent});
    if (questions_.isEmpty()) {
        unscripted("question", text);
        return false;
    }
    return questions_.dequeue();
}

int FakeDialogs::choose(QWidget *parent, const QString &text, const QStringList &buttons,
                        const QString &caption)
{
    shown_.append({Kind::Choice, text, caption, {}, {}, -1, {}, parent, buttons});
    if (choices_.isEmpty()) {
        unscripted("choice", text);
        // Falls back to the last button, which in writeguard's choice box is Annuler: with three
        // buttons that is index 2, and with none it is -1.
        return int(buttons.size()) - 1;
    }
    return choices_.dequeue();
}

QString FakeDialogs::input(QWidget *parent, const QString &prompt, const QString &caption,
                           const QString &defaultText)
{
    shown_.append({Kind::Input, prompt, caption, defaultText, {}, -1, {}, parent});
    if (inputs_.isEmpty()) {
        unscripted("input box", prompt);
        return QString();
    }
    return inputs_.dequeue();
}

bool FakeDialogs::openFile(QWidget *parent, const QString &title, const QStringList &filters,
                           int selectedFilter, const QString &selectedFile, QString *chosen)
{
    shown_.append({Kind::OpenFile, title, {}, {}, filters, selectedFilter, selectedFile, parent});
    if (files_.isEmpty()) {
        unscripted("open-file dialog", title);
        return false;
    }
    const std::optional<QString> answer = files_.dequeue();
    if (!answer)
        return false;
    // chosen may be null; the answer then shows only through the return value.
    if (chosen)
        *chosen = *answer;
    return true;
}

bool FakeDialogs::choosePrinter(QWidget *parent, QPrinter *printer)
{
    shown_.append({Kind::Printer, {}, {}, {}, {}, -1, {}, parent});
    if (printers_.isEmpty()) {
        unscripted("printer dialog", QString());
        return false;
    }
    const std::optional<QString> answer = printers_.dequeue();
    if (!answer)
        return false;
    if (printer) {
        // An accepted printer dialog sends the output to the queued PDF path, so printing can be
        // checked without a printer.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(*answer);
    }
    return true;
}

bool FakeDialogs::openUrl(const QUrl &url)
{
    // Needs no answer: the URL is logged in both shown_ and urls_, and the preset result is
    // returned.
    shown_.append({Kind::Url, url.toString(), {}, {}, {}, -1, {}, nullptr});
    urls_.append(url);
    return urlResult_;
}

} // namespace orvane::test
