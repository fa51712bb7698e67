#include "sheets/sheetdatabase.h"

#include "data/schema.h"
#include "platform/paths.h"
#include "settings/settingsstore.h"
#include "sheets/sheetfacts.h"

namespace orvane {

QString sheetDatabasePath(const SheetFacts &facts)
{
    const DatabaseId db = sheetTable(facts).database;
    const QString stored = SettingsStore::GetSetting(QLatin1String(sheetkeys::Option),
                                                     QLatin1String(sheetkeys::Option),
                                                     schema::database(db).pathKey);
    if (!stored.isEmpty())
        return stored;
    return db == DatabaseId::Trade ? paths::tradeDatabase() : paths::serviceDatabase();
}

} // namespace orvane
