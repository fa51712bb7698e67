/*
 * Wraps Qt's standard dialogs behind the Dialogs interface: each method builds its dialog on the
 * stack, makes it modal to the given parent, runs it with exec() and turns the way it was closed
 * into a plain return value. Every dialog gets a fixed object name that tests can look it up by.
 * openUrl hands links to the desktop and mutes Qt's log while a mail link is handed over.
 */
#include "platform/qtdialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace orvane {

void QtDialogs::message(QWidget *parent, const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("messageBox"));
    // Plain text keeps any text that looks like markup from being rendered as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtDialogs::question(QWidget *parent, const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setObjectName(QStringLiteral("questionBox"));
    box.setTextFormat(Qt::PlainText);
    // Return answers Yes, while Escape or closing the box answers No, so only an explicit Yes
    // returns true.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int QtDialogs::choose(QWidget *parent, const QString &text, const QStringList &buttons,
                      const QString &caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("choiceBox"));
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton *> added;
    // Every caption gets an accept-role button, in order, so a button's index in `added` is the
    // index of its caption in `buttons`.
    for (const QString &caption : buttons)
        added << box.addButton(caption, QMessageBox::AcceptRole);
    // With no captions the box is never opened and -1 is returned.
    if (added.isEmpty())
        return -1;
    box.setDefaultButton(qobject_cast<QPushButton *>(added.first()));
    // Return takes the first answer and Escape the last; when the clicked button is not found in
    // the list, the last index is reported too, e.g. 2 for three answers.
    box.setEscapeButton(added.last());
    box.exec();
    const qsizetype chosen = added.indexOf(box.clickedButton());
    return int(chosen >= 0 ? chosen : added.size() - 1);
}

QString QtDialogs::input(QWidget *parent, const QString &prompt, const QString &caption,
                         const QString &defaultText)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("inputBox"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

bool QtDialogs::openFile(QWidget *parent, const QString &title, const QStringList &filters,
                         int selectedFilter, const QString &selectedFile, QString *chosen)
{
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("openFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (selectedFilter >= 0 && selectedFilter < filters.size())
            dialog.selectNameFilter(filters.at(selectedFilter));
    }
    if (!selectedFile.isEmpty()) {
        // The dialog opens in the file's folder, or, when that folder is not
        // there yet, in the nearest folder above it that is.
        const QFileInfo info(selectedFile);
        // Example: for "/d/pictures/new/deeper/b.mdb" with only "/d/pictures" existing, the loop
        // climbs two levels to it and no file name is preselected; it stops at the file system
        // root, whose parent is itself.
        QString folder = info.absolutePath();
        while (!QFileInfo(folder).isDir()) {
            const QString above = QFileInfo(folder).absolutePath();
            if (above == folder)
                break;
            folder = above;
        }
        if (QFileInfo(folder).isDir())
            dialog.setDirectory(folder);
        if (folder == info.absolutePath())
            dialog.selectFile(info.fileName());
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    // A null `chosen` still lets the caller learn whether a file was picked; the path comes back
    // with this platform's separators.
    if (chosen)
        *chosen = QDir::toNativeSeparators(files.first());
    return true;
}

bool QtDialogs::choosePrinter(QWidget *parent, QPrinter *printer)
{
    QPrintDialog dialog(printer, parent);
    dialog.setObjectName(QStringLiteral("printDialog"));
    return dialog.exec() == QDialog::Accepted;
}

bool QtDialogs::openUrl(const QUrl &url)
{
    if (url.scheme() != QLatin1String("mailto"))
        return QDesktopServices::openUrl(url);
    // The desktop reports a launcher it cannot find or start with the whole
    // address, and a mailto: address holds a record's texts: nothing of it
    // may reach the log.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const bool opened = QDesktopServices::openUrl(url);
    qInstallMessageHandler(previous);
    return opened;
}

} // namespace orvane
