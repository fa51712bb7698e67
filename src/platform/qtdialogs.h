#pragma once

#include "platform/dialogs.h"

namespace orvane {

// The application's Dialogs: Qt's standard message box, input dialog, file
// dialog and printer dialog, and the desktop's URL handler. Every dialog is
// modal to `parent` and returns when the user closes it.
class QtDialogs final : public Dialogs {
public:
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
};

} // namespace orvane
