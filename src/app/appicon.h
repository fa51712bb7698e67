#pragma once

#include <QIcon>
#include <QString>

namespace orvane {

// The application's icon and desktop identity.
//
// The icon (a spanner over a rounded square) is drawn once as
// icons/org.orvane.OrvanePro.svg; the PNG sizes beside it are rendered from
// that drawing and kept in the repository, so building needs no image tool.
// The running program takes its window icon from the PNGs compiled into the
// library; an installation also puts the drawing and the PNGs in the desktop's
// icon theme folders under the same identifier, with a desktop entry of that
// name (tools/desktop/), so desktops show one icon for the menu entry and the
// windows.

// Identifier of the desktop entry and of the icon: "org.orvane.OrvanePro".
QString desktopId();

// Every size of the icon (48, 128 and 256 pixels). Needs a QGuiApplication.
QIcon applicationIcon();

} // namespace orvane
