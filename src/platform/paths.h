#pragma once

#include <QString>

namespace orvane {

// The application's built-in file paths. They are written as Windows paths
// ("c:\orvanepro\orvane2001v3.mdb"); on Windows they are used as written,
// elsewhere the same file names live in the user's data folder
// (<GenericDataLocation>/orvanepro/ for the databases, /orvane/ for the
// pictures; pictures are first looked up in the system data folders where
// the application installs its own). This is the one place that maps them.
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
