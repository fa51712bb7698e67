/*
 * Maps each named setting to its application, section and key in SettingsStore: most live in
 * application and section "option", the active sheet in its own "pageencours" file. Getters read
 * the store on each call and setters write through at once, so nothing is cached here. Display
 * flags are stored as "1" or "0" text and read back through SettingsStore::ReadFlag.
 */
#include "settings/settings.h"

#include <QRegularExpression>

#include <array>

namespace orvane::settings {

namespace {

const QString kOption = QStringLiteral("option");

QString option(const char *key, const QString &def = QString())
{
    return SettingsStore::GetSetting(kOption, kOption, QLatin1String(key), def);
}

void setOption(const char *key, const QString &value)
{
    SettingsStore::SaveSetting(kOption, kOption, QLatin1String(key), value);
}

// The order here is the one displayFlags() returns; each enum value appears once.
constexpr std::array kFlags = {
    DisplayFlag::Image,       DisplayFlag::LoanTitle,    DisplayFlag::ReturnTitle,
    DisplayFlag::RentalTitle, DisplayFlag::SaleTitle,    DisplayFlag::LoanButton,
    DisplayFlag::ReturnButton, DisplayFlag::CallsButton, DisplayFlag::CallsTitle,
    DisplayFlag::RentalButton, DisplayFlag::SaleButton,  DisplayFlag::StatusBar,
};

const QString kPageApp = QStringLiteral("pageencours");
const QString kPageSection = QStringLiteral("pgcours");
const QString kPageKey = QStringLiteral("page");

} // namespace

std::span<const DisplayFlag> displayFlags()
{
    return kFlags;
}

QString key(DisplayFlag flag)
{
    switch (flag) {
    case DisplayFlag::Image: return QStringLiteral("optionimage");
    case DisplayFlag::LoanTitle: return QStringLiteral("nomfeuillepret");
    case DisplayFlag::ReturnTitle: return QStringLiteral("nomfeuilleretour");
    case DisplayFlag::RentalTitle: return QStringLiteral("nomfeuillelocation");
    case DisplayFlag::SaleTitle: return QStringLiteral("nomfeuillevente");
    case DisplayFlag::LoanButton: return QStringLiteral("affichepret");
    case DisplayFlag::ReturnButton: return QStringLiteral("afficheretour");
    case DisplayFlag::CallsButton: return QStringLiteral("afficheappels");
    case DisplayFlag::CallsTitle: return QStringLiteral("nomappels");
    case DisplayFlag::RentalButton: return QStringLiteral("nomlocation");
    case DisplayFlag::SaleButton: return QStringLiteral("nomvente");
    case DisplayFlag::StatusBar: return QStringLiteral("status");
    }
    // Reached only for a value outside the enum, giving an empty key.
    return QString();
}

Flag readFlag(DisplayFlag flag, int def)
{
    return SettingsStore::ReadFlag(key(flag), def);
}

void storeFlag(DisplayFlag flag, bool on)
{
    // Written as "1" or "0" text, the values ReadFlag turns into On and Off.
    SettingsStore::SaveSetting(kOption, kOption, key(flag),
                               on ? QStringLiteral("1") : QStringLiteral("0"));
}

QString userName() { return option("util"); }
void setUserName(const QString &name) { setOption("util", name); }

QString servicePath() { return option("cheminbase"); }
void setServicePath(const QString &path) { setOption("cheminbase", path); }
QString tradePath() { return option("cheminbaseb"); }
void setTradePath(const QString &path) { setOption("cheminbaseb", path); }

// `def` comes back only when the key is absent; a stored empty path stays empty.
QString picturePath(const QString &def) { return option("cheminimage", def); }
void setPicturePath(const QString &path) { setOption("cheminimage", path); }

std::optional<int> activeSheet(bool absentIsZero)
{
    // Without absentIsZero the default is an empty string, which fails toInt and so gives no
    // number.
    const QString text = SettingsStore::GetSetting(kPageApp, kPageSection, kPageKey,
                                                   absentIsZero ? QStringLiteral("0") : QString());
    bool ok = false;
    // Blanks around the number are allowed: " 3 " gives 3, while "2.5" or "deux" give no number.
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

void setActiveSheet(int number)
{
    SettingsStore::SaveSetting(kPageApp, kPageSection, kPageKey, QString::number(number));
}

QString storedPassword() { return option("pass"); }
void setStoredPassword(const QString &value) { setOption("pass", value); }

QString commercialAddress() { return option("mailcommercial"); }
void setCommercialAddress(const QString &address) { setOption("mailcommercial", address); }
QString managerAddress() { return option("mailresponsable"); }
void setManagerAddress(const QString &address) { setOption("mailresponsable", address); }

bool looksLikeMailAddress(const QString &address)
{
    // A local part without blanks, quotes, brackets or separators; a domain
    // of letters, digits and inner hyphens, in labels joined by dots.
    static const QRegularExpression form(
        QStringLiteral(R"(^[^\s@"(),:;<>\[\]\\]+@[\p{L}\p{N}](?:[\p{L}\p{N}-]*[\p{L}\p{N}])?)"
                       R"((?:\.[\p{L}\p{N}](?:[\p{L}\p{N}-]*[\p{L}\p{N}])?)*$)"));
    return address.size() <= 254 && form.match(address).hasMatch();
}

} // namespace orvane::settings
