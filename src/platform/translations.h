#pragma once

namespace orvane {

// Puts Qt's own texts (standard buttons such as "Oui" and "Non", the file
// and print dialogs) in French, from the translations Qt installs beside
// itself (Debian: qt6-translations-l10n). Call once, after the application
// object exists. Returns false when they are not installed: Qt's texts then
// stay in English and nothing else changes.
bool installFrenchQtTexts();

} // namespace orvane
