/*
 * Reads and writes settings in one INI file per application name, each section a group in it.
 * Every call opens its own QSettings on the file, and writes are synced before returning, so a
 * later read sees them. The files sit in the user's configuration folder unless setFolder has set
 * another.
 */
#include "settings/settingsstore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

namespace orvane {

namespace {

// Every application name gets its own INI file inside this folder of the
// configuration folder: <folder>/OrvanePro/<application>.ini.
const char kVendorFolder[] = "OrvanePro";

QString &overrideFolder()
{
    // Function-local static, so one override is shared by every call.
    static QString folder;
    return folder;
}

// E.g. folder "/cfg" and application "option" give "/cfg/OrvanePro/option.ini".
QString iniFile(const QString &application)
{
    return SettingsStore::folder() + QLatin1Char('/') + QLatin1String(kVendorFolder) + QLatin1Char('/')
        + application + QStringLiteral(".ini");
}

} // namespace

QString SettingsStore::folder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

void SettingsStore::setFolder(const QString &folder)
{
    // An empty folder removes the override, so folder() falls back to the system configuration
    // folder.
    overrideFolder() = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QString SettingsStore::GetSetting(const QString &application, const QString &section,
                                  const QString &key, const QString &def)
{
    QSettings store(iniFile(application), QSettings::IniFormat);
    store.beginGroup(section);
    // Only an absent key gives `def`; a key stored with an empty value returns the empty text.
    if (!store.contains(key))
        return def;
    const QVariant value = store.value(key);
    // A hand-edited file may hold a bare comma-separated value, which the
    // INI reader turns into a list; give it back as the text it was.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QString SettingsStore::GetSetting(const QString &application, const QString &section,
                                  const QString &key, int def)
{
    return GetSetting(application, section, key, QString::number(def));
}

void SettingsStore::SaveSetting(const QString &application, const QString &section,
                                const QString &key, const QString &value)
{
    QSettings store(iniFile(application), QSettings::IniFormat);
    store.beginGroup(section);
    store.setValue(key, value);
    store.endGroup();
    store.sync();
}

Flag SettingsStore::ReadFlag(const QString &key, int def)
{
    const QString text = GetSetting(QStringLiteral("option"), QStringLiteral("option"), key, def);
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok)
        return Flag::Neither;
    // " 1 " and "1.0" read as On and "0" as Off; "2" or "oui" give Neither, and an absent key
    // falls back to `def`, read the same way.
    if (number == 1.0)
        return Flag::On;
    if (number == 0.0)
        return Flag::Off;
    return Flag::Neither;
}

} // namespace orvane
