#pragma once

#include "settings/settings.h"

namespace orvane {

class MainWindow;

// Shows or hides the main window's five sheet buttons and its status bar
// from their display flags: on shows, off hides, neither leaves the control
// as it is. The login gives the stored flags (storedDisplayFlags); the
// options window's "ok" gives its ticked boxes.
void applyDisplayFlags(MainWindow &window, const settings::FlagOf &flagOf);

// The flags as stored, each read with the login's default: 0 for the status
// bar, 1 for the sheet buttons.
settings::FlagOf storedDisplayFlags();

} // namespace orvane
