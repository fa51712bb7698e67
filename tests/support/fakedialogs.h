#pragma once
// A scripted stand-in for orvane::Dialogs. While it lives it is the
// application's Dialogs instance. It records every dialog in shown(), in
// order, and answers from queues the test fills beforehand. A dialog that
// needs an answer when its queue is empty fails the current test (and is
// answered as if cancelled). Message boxes need no answer; the test checks
// them in shown() or messages().

#include "platform/dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace orvane::test {

class FakeDialogs : public Dialogs {
public:
    enum class Kind { Message, Question, Choice, Input, OpenFile, Printer, Url };

    struct Shown {
        Kind kind;
        QString text;      // message/question text, input prompt, file title, URL
        QString caption;   // message, question and input boxes
        QString defaultText;   // input box
        QStringList filters;   // open-file dialog
        int selectedFilter = -1;
        QString selectedFile;
        QWidget *parent = nullptr;
        QStringList buttons;   // choice box
    };

    FakeDialogs();
    ~FakeDialogs() override;
    FakeDialogs(const FakeDialogs &) = delete;
    FakeDialogs &operator=(const FakeDialogs &) = delete;

    // Scripting, consumed in order.
    void answerQuestion(bool yes);
    // The index of the button a choice box gets.
    void answerChoice(int button);
    void answerInput(const QString &text);          // an empty text is a cancel
    void answerOpenFile(const QString &path);
    void cancelOpenFile();
    // Accepts the printer dialog, sending the output to a PDF file.
    void answerPrinterPdf(const QString &pdfPath);
    void cancelPrinter();
    // What openUrl returns (default: true).
    void setUrlResult(bool result) { urlResult_ = result; }

    const QList<Shown> &shown() const { return shown_; }
    QStringList messages() const;   // texts of the message boxes, in order
    QList<QUrl> urls() const;       // URLs opened, in order
    void clear();                   // forgets what was shown
    // True when every scripted answer was used.
    bool allAnswersUsed() const;

    void message(QWidget *parent, const QString &text, const QString &caption) override;
    bool question(QWidget *parent, const QString &text, const QString &caption) override;
    int choose(QWidget *parent, const QString &text, const QStringList &buttons,
               const QString &caption) override;
    QString input(QWidget *parent, const QString &prompt, const QString &caption,
                  const QString &defaultText) override;
    bool openFile(QWidget *parent, const QString &title, const QStringList &filters,
                  int selectedFilter, const QString &selectedFile, QString *chosen) override;
    bool choosePrinter(QWidget *parent, QPrinter *printer) override;
    bool openUrl(const QUrl &url) override;

private:
    void unscripted(const char *what, const QString &text);

    QList<Shown> shown_;
    QQueue<bool> questions_;
    QQueue<int> choices_;
    QQueue<QString> inputs_;
    QQueue<std::optional<QString>> files_;
    QQueue<std::optional<QString>> printers_;
    QList<QUrl> urls_;
    bool urlResult_ = true;
};

} // namespace orvane::test
