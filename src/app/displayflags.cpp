/*
 * Sets the visibility of each sheet button and the status bar from a caller-given flag lookup, and
 * builds the lookup that reads the stored settings. The lookup is asked once per control, in table
 * order then the status bar, and a control the window does not return is skipped.
 */
#include "app/displayflags.h"

#include "app/mainwindow.h"
#include "app/statusbar.h"

#include <QPushButton>

namespace orvane {

void applyDisplayFlags(MainWindow &window, const settings::FlagOf &flagOf)
{
    using settings::DisplayFlag;
    static const struct {
        const char *button;
        DisplayFlag flag;
    } buttons[] = {
        {"Command2", DisplayFlag::LoanButton},   {"Command3", DisplayFlag::ReturnButton},
        {"Gestionappels", DisplayFlag::CallsButton}, {"location", DisplayFlag::RentalButton},
        {"vente", DisplayFlag::SaleButton},
    };
    // A missing control is passed over quietly rather than treated as an error.
    const auto apply = [&flagOf](QWidget *control, DisplayFlag flag) {
        if (!control)
            return;
        switch (flagOf(flag)) {
        case Flag::On: control->setVisible(true); break;
        case Flag::Off: control->setVisible(false); break;
        case Flag::Neither: break;
        }
    };
    for (const auto &b : buttons)
        apply(window.toolButton(QLatin1String(b.button)), b.flag);
    apply(window.statusBarWidget(), DisplayFlag::StatusBar);
}

settings::FlagOf storedDisplayFlags()
{
    return [](settings::DisplayFlag flag) {
        // Every flag except StatusBar reads with default 1, including any flag no button here
        // uses.
        return settings::readFlag(flag, flag == settings::DisplayFlag::StatusBar ? 0 : 1);
    };
}

} // namespace orvane
