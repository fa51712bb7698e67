#pragma once

#include <QString>

namespace orvane {

// The application's built-in file paths. They are written as Windows paths
// ("c:\orvanepro\orvane2001v3.mdb"); on Windows they are used as written,
// elsewhere the same file names live in the user's data folder
// (<GenericDataLocation>/orvanepro/ for the databases, /orvane/ for the
// pictures). This is the one place that maps them.
//
// A picture is the first existing one of: the user's data folder, the
// system data folders (where an installed application keeps its own), and
// <folder of the executable>/../share/orvane/ (an installation elsewhere, or
// the build tree); with none, the user's data folder.
namespace paths {

// Built-in path of the service database (returns, loans, calls).
QString serviceDatabase();
// Built-in path of the trade database (rentals, sales).
QString tradeDatabase();
// Built-in picture paths: the one the options "ok" passes, and the one the
// picture chooser passes.
QString pictureOk();       // orvane.jpeg
QString pictureChooser();  // orvane2.jpg
// Maps any built-in Windows path of the two folders above to this platform.
QString builtin(const QString &windowsPath);

} // namespace paths
} // namespace orvane
