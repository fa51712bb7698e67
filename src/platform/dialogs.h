#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;
class QPrinter;

namespace orvane {

// Every conversation with the user that is not a window of the application's
// own goes through this interface: message boxes, the one-line input box,
// the open-file dialog, the printer dialog and opening a URL. The
// application installs the Qt implementation; tests install a scripted fake
// that records what was shown and returns scripted answers.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Caption of a message or input box that is given none of its own: the
    // application title.
    static QString defaultCaption() { return QStringLiteral("Orvane-Pro"); }

    // A message with an OK button and no icon.
    virtual void message(QWidget *parent, const QString &text,
                         const QString &caption = defaultCaption()) = 0;

    // A question with Yes and No buttons (Yes is the default) and no icon.
    // Returns true for Yes.
    virtual bool question(QWidget *parent, const QString &text,
                          const QString &caption = defaultCaption()) = 0;

    // A question with one button per answer, in order, and no icon; the
    // last button is also the answer to Escape or to closing the box.
    // Returns the index of the button chosen.
    virtual int choose(QWidget *parent, const QString &text, const QStringList &buttons,
                       const QString &caption = defaultCaption()) = 0;

    // One-line input box. Returns the typed text, or an empty text when the
    // user cancels.
    virtual QString input(QWidget *parent, const QString &prompt,
                          const QString &caption = defaultCaption(),
                          const QString &defaultText = QString()) = 0;

    // Open-file dialog. `filters` are Qt name filters ("Images (*.jpg)"),
    // `selectedFilter` the index of the preselected one, `selectedFile` the
    // preselected entry (may be empty). Returns false when cancelled.
    virtual bool openFile(QWidget *parent, const QString &title, const QStringList &filters,
                          int selectedFilter, const QString &selectedFile, QString *chosen) = 0;

    // Printer selection. Returns false when cancelled; with true, `printer`
    // is set up for the chosen printer.
    virtual bool choosePrinter(QWidget *parent, QPrinter *printer) = 0;

    // Hands a URL (web address, mailto:) to the desktop's handler.
    // Returns false when no handler took it.
    virtual bool openUrl(const QUrl &url) = 0;

    // The instance every window uses. Defaults to the Qt implementation.
    static Dialogs &instance();
    // Replaces the instance (tests); nullptr restores the Qt implementation.
    // The caller keeps ownership.
    static void setInstance(Dialogs *dialogs);
};

} // namespace orvane
