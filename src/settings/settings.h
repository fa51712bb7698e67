#pragma once

#include "settings/settingsstore.h"

#include <QString>

#include <functional>
#include <optional>
#include <span>

// Every setting the application keeps, each with its address and its type
// stated once. Windows read and write settings through these functions and
// never name a key themselves. Every read goes to the store afresh and every
// write reaches it at once (SettingsStore).
namespace orvane::settings {

// The twelve display flags (application and section "option"), "1" shown
// and "0" hidden.
enum class DisplayFlag {
    Image,        // `optionimage`: the sheets' image element
    LoanTitle,    // `nomfeuillepret`
    ReturnTitle,  // `nomfeuilleretour`
    RentalTitle,  // `nomfeuillelocation`
    SaleTitle,    // `nomfeuillevente`
    LoanButton,   // `affichepret`: toolbar button "Prêt"
    ReturnButton, // `afficheretour`: toolbar button "Retour"
    CallsButton,  // `afficheappels`: toolbar button "Appels"
    CallsTitle,   // `nomappels`
    RentalButton, // `nomlocation`: toolbar button "Location"
    SaleButton,   // `nomvente`: toolbar button "Vente"
    StatusBar,    // `status`
};

// The twelve, in the order the options window stores them.
std::span<const DisplayFlag> displayFlags();
// The settings key of a flag.
QString key(DisplayFlag flag);
// Reads a flag with the reader's default (0 or 1); see SettingsStore::ReadFlag.
Flag readFlag(DisplayFlag flag, int def);
void storeFlag(DisplayFlag flag, bool on);
// Gives the outcome of each flag to a routine that applies them: from the
// store at login, from the ticked boxes in the options window.
using FlagOf = std::function<Flag(DisplayFlag)>;

// Name given at the last accepted login (`util`); empty when none.
QString userName();
void setUserName(const QString &name);

// Database paths (`cheminbase`, `cheminbaseb`), as stored; empty when none.
QString servicePath();
void setServicePath(const QString &path);
QString tradePath();
void setTradePath(const QString &path);

// Background picture of the sheets (`cheminimage`); `def` while none is
// stored.
QString picturePath(const QString &def = QString());
void setPicturePath(const QString &path);

// The active sheet (application "pageencours", section "pgcours", key
// "page"). With `absentIsZero` an absent key counts as 0, otherwise it gives
// no number; a text that is not a whole number gives no number. The number
// may lie outside 0..4.
std::optional<int> activeSheet(bool absentIsZero);
void setActiveSheet(int number);

// The options password as stored (`pass`): empty when none is stored. Only
// OptionsPassword reads it, and gives it its meaning.
QString storedPassword();
void setStoredPassword(const QString &value);

// Recipients of the e-mail command: the commercial service
// (`mailcommercial`) and the person in charge (`mailresponsable`). Empty
// while none is stored: the mail program then asks for the recipient.
QString commercialAddress();
void setCommercialAddress(const QString &address);
QString managerAddress();
void setManagerAddress(const QString &address);
// Whether `address` has the form of one e-mail address (name@domain, no
// blanks, no second "@", no characters that would split a recipient list).
bool looksLikeMailAddress(const QString &address);

} // namespace orvane::settings
