#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace orvane {

class MainWindow;

// `optionorvane`, captioned "options Orvane v3.00": the twelve display
// flags on three pages, the picture and database file choosers and the way
// to the password change. A top-level window, created once and afterwards
// only hidden and shown; it keeps its page and boxes while hidden.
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

    // `mainWindow` holds the toolbar buttons and the status bar the flags
    // control (none: "ok" only stores); `owner` parents the window.
    OptionsWindow(MainWindow *mainWindow, SheetImage sheetImage, QWidget *owner = nullptr);

    // One display flag: its settings key and its check box.
    struct FlagBox {
        const char *key;
        const char *box;
    };
    // The twelve flags in the order "ok" stores them.
    static const QList<FlagBox> &flags();

    // Sets every check box from its stored flag (read with the default 1):
    // on ticks, off clears, anything else leaves the box as it is.
    void loadFlags();

    // Page buttons.
    enum class Page { General, Service, Trade };
    void showPage(Page page);

signals:
    // "Changer" next to "Changer le mot de passe".
    void changePasswordRequested();

private:
    void onOk();
    void choosePicture();
    void chooseDatabase(bool trade);
    void applyImageFlag(bool ticked);

    QCheckBox *box(const char *name) const;
    void addCheckRow(QList<QWidget *> *page, const char *checkName, const char *labelName,
                     const QString &caption, int top);
    QPushButton *addButton(const char *name, const QString &caption, int left, int top,
                           int width, int height, bool wraps = false);
    QLabel *addLabel(const char *name, const QString &caption, int top, int width);

    MainWindow *mainWindow_;
    SheetImage sheetImage_;
    QList<QWidget *> general_;
    QList<QWidget *> service_;
    QList<QWidget *> trade_;
};

} // namespace orvane
