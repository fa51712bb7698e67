#pragma once

#include <QString>

namespace orvane {

// Outcome of reading a display flag: "1" -> On, "0" -> Off, any other
// number or a text that is not a number -> Neither (callers then leave the
// controlled element as it is).
enum class Flag { On, Off, Neither };

// The one per-user settings store, addressed by application, section and
// key, holding strings. Backed by QSettings in INI form in the user's
// configuration folder; nothing is cached, every write reaches the store at
// once.
class SettingsStore {
public:
    // Returns the stored string when the key exists (also when it is empty),
    // otherwise `def`.
    static QString GetSetting(const QString &application, const QString &section,
                              const QString &key, const QString &def = QString());
    static QString GetSetting(const QString &application, const QString &section,
                              const QString &key, int def);
    static void SaveSetting(const QString &application, const QString &section,
                            const QString &key, const QString &value);

    // Reads `key` of application "option", section "option" with the integer
    // default `def` (0 or 1).
    static Flag ReadFlag(const QString &key, int def);

    // Tests point the store at a folder of their own (the INI files go
    // there). An empty folder restores the user's configuration folder.
    static void setFolder(const QString &folder);
    static QString folder();
};

} // namespace orvane
