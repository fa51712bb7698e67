/*
 * Picks a sheet's database path: the stored path of its trade or service database, else that
 * database's built-in path.
 */
#include "sheets/sheetdatabase.h"

#include "data/schema.h"
#include "platform/paths.h"
#include "settings/settings.h"
#include "sheets/sheetfacts.h"

namespace orvane {

QString sheetDatabasePath(const SheetFacts &facts)
{
    const DatabaseId db = sheetTable(facts).database;
    // An empty stored path counts as none set.
    const QString stored = db == DatabaseId::Trade ? settings::tradePath() : settings::servicePath();
    if (!stored.isEmpty())
        return stored;
    return db == DatabaseId::Trade ? paths::tradeDatabase() : paths::serviceDatabase();
}

} // namespace orvane
