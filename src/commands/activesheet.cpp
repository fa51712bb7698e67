/*
 * Reads the stored active-sheet number through settings, passing the absent-key choice on
 * unchanged.
 */
#include "commands/activesheet.h"

#include "settings/settings.h"

namespace orvane::activesheet {

std::optional<int> read(bool defaultZero)
{
    return settings::activeSheet(defaultZero);
}

} // namespace orvane::activesheet
