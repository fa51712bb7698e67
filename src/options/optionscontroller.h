#pragma once

#include "options/optionswindow.h"

#include <QObject>
#include <QPointer>

namespace orvane {

class ChangePasswordWindow;
class PasswordWindow;

// Owns the three options windows and leads from one to the next: the menu
// item "Option" opens the password window; the right password fills the
// options window's boxes from the stored flags and shows it; its "Changer"
// opens the change window, whose success shows the options window again.
// Each window is created on first use, as a top-level window owned by
// `owner` (the main window), and afterwards only hidden and shown.
class OptionsController : public QObject {
    Q_OBJECT
public:
    OptionsController(QWidget *owner, OptionsWindow::ApplyDisplay applyDisplay,
                      OptionsWindow::SheetImage sheetImage);

    // Menu item "Option".
    void openPasswordWindow();

    // The windows, created on first call.
    PasswordWindow *passwordWindow();
    OptionsWindow *optionsWindow();
    ChangePasswordWindow *changeWindow();

private:
    QWidget *owner_;
    OptionsWindow::ApplyDisplay applyDisplay_;
    OptionsWindow::SheetImage sheetImage_;
    QPointer<PasswordWindow> password_;
    QPointer<OptionsWindow> options_;
    QPointer<ChangePasswordWindow> change_;
};

} // namespace orvane
