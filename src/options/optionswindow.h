#pragma once

#include "settings/settings.h"

#include <QList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

// `optionorvane`, captioned "options Orvane v3.00": the twelve display
// flags on three pages, the picture and database file choosers and the way
// to the password change. A top-level window, created once and afterwards
// only hidden and shown; it keeps its page and boxes while hidden.
//
// A fourth page, "E-mail", holds the two recipients of the e-mail
// command. "ok" refuses an address that does not look like one, saying
// which, and then stores nothing and stays open; an empty box stores no
// recipient.
//
// Until a page button is clicked no page is shown. The file choosers store
// their choice at once; "ok" stores the twelve flags ("1" ticked, "0"
// cleared), applies the sheet-button and status-bar flags to the main window
// and the image flag to the active sheet when that is the return or loan
// sheet, then hides the window.
class OptionsWindow : public QWidget {
    Q_OBJECT
public:
    // Gives the image element `Image1` of sheet 0 (return) or 1 (loan),
    // creating that sheet hidden when it does not exist yet; nullptr when it
    // cannot.
    using SheetImage = std::function<QWidget *(int sheetNumber)>;

    // Applies the ticked boxes to the main window's sheet buttons and
    // status bar (app/displayflags.h).
    using ApplyDisplay = std::function<void(const settings::FlagOf &)>;

    // `applyDisplay` empty: "ok" only stores. `owner` parents the window.
    OptionsWindow(ApplyDisplay applyDisplay, SheetImage sheetImage, QWidget *owner = nullptr);

    // One display flag and its check box.
    struct FlagBox {
        settings::DisplayFlag flag;
        const char *box;
    };
    // The twelve flags in the order "ok" stores them.
    static const QList<FlagBox> &flags();

    // Sets every check box from its stored flag (read with the default 1):
    // on ticks, off clears, anything else leaves the box as it is; and the
    // recipient boxes from their settings.
    void loadFlags();

    // Page buttons.
    enum class Page { General, Service, Trade, Mail };
    void showPage(Page page);

signals:
    // "Changer" next to "Changer le mot de passe".
    void changePasswordRequested();

private:
    void onOk();
    void choosePicture();
    void chooseDatabase(bool trade);
    void applyImageFlag(bool ticked);
    bool recipientsLookRight();

    QCheckBox *box(const char *name) const;
    QLineEdit *addAddressRow(const char *boxName, const char *labelName, const QString &caption,
                             int top);
    void addCheckRow(QList<QWidget *> *page, const char *checkName, const char *labelName,
                     const QString &caption, int top);
    QPushButton *addButton(const char *name, const QString &caption, int left, int top,
                           int width, int height, bool wraps = false);
    QLabel *addLabel(const char *name, const QString &caption, int top, int width);

    ApplyDisplay applyDisplay_;
    SheetImage sheetImage_;
    QList<QWidget *> general_;
    QList<QWidget *> service_;
    QList<QWidget *> trade_;
    QList<QWidget *> mail_;
    QLineEdit *commercial_;
    QLineEdit *manager_;
};

} // namespace orvane
