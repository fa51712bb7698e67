#pragma once

#include <QString>

namespace orvane {

struct SheetFacts;

// Database path of a sheet: the stored setting of its database (`cheminbase`
// or `cheminbaseb`, application and section "option"), or this platform's
// built-in path of that database when the setting is absent or empty.
QString sheetDatabasePath(const SheetFacts &facts);

} // namespace orvane
