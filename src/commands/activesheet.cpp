#include "commands/activesheet.h"

#include "settings/settingsstore.h"

namespace orvane::activesheet {

std::optional<int> read(bool defaultZero)
{
    const QString text = SettingsStore::GetSetting(
        QStringLiteral("pageencours"), QStringLiteral("pgcours"), QStringLiteral("page"),
        defaultZero ? QStringLiteral("0") : QString());
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace orvane::activesheet
