/*
 * Creates each options window lazily on first request and wires the hand-offs between them.
 * Acceptance in the password window reloads the flags into the options window and shows it, the
 * options window's change request shows the change window, and the change window's success shows
 * the options window again. Windows sit in QPointer fields, so one that has been destroyed reads
 * as null and is built afresh on the next call.
 */
#include "options/optionscontroller.h"

#include "options/changepasswordwindow.h"
#include "options/passwordwindow.h"

namespace orvane {

OptionsController::OptionsController(QWidget *owner, OptionsWindow::ApplyDisplay applyDisplay,
                                     OptionsWindow::SheetImage sheetImage)
    : QObject(owner), owner_(owner), applyDisplay_(std::move(applyDisplay)),
      sheetImage_(std::move(sheetImage))
{
}

void OptionsController::openPasswordWindow()
{
    passwordWindow()->open();
}

PasswordWindow *OptionsController::passwordWindow()
{
    if (!password_) {
        password_ = new PasswordWindow(owner_);
        connect(password_, &PasswordWindow::accepted, this, [this] {
            OptionsWindow *w = optionsWindow();
            // Flags are reloaded before each showing, so the boxes reflect the stored settings
            // every time the password is accepted.
            w->loadFlags();
            w->show();
            w->raise();
        });
    }
    return password_;
}

OptionsWindow *OptionsController::optionsWindow()
{
    if (!options_) {
        options_ = new OptionsWindow(applyDisplay_, sheetImage_, owner_);
        connect(options_, &OptionsWindow::changePasswordRequested, this, [this] {
            ChangePasswordWindow *w = changeWindow();
            w->show();
            w->raise();
        });
    }
    return options_;
}

ChangePasswordWindow *OptionsController::changeWindow()
{
    if (!change_) {
        // The connection is made only when the window is created, so each signal has exactly one
        // handler.
        change_ = new ChangePasswordWindow(owner_);
        connect(change_, &ChangePasswordWindow::changed, this, [this] {
            OptionsWindow *w = optionsWindow();
            w->show();
            w->raise();
        });
    }
    return change_;
}

} // namespace orvane
