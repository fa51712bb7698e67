#pragma once
// One desk as a user meets it: the logged-in main window over fresh copies
// of the fixture databases (service and trade), with the sheet buttons, the
// toolbar commands and the sheets' own buttons reachable as a user reaches
// them. The test's FakeDialogs answers whatever is asked.

#include "sheets/sheetfacts.h"

#include <QString>
#include <QTemporaryDir>

namespace orvane {
class MainWindow;
class SheetWindow;
}

namespace orvane::test {

// Copies the fixture databases of `folder` ("plain" or "typed") into `dir`,
// writable by their owner, and points the service and trade settings at
// them. Returns the service copy; the trade copy sits beside it.
QString useFixtureDatabases(const QTemporaryDir &dir, const char *folder = "plain");

class Desk {
public:
    // Clears the settings, copies the fixtures, points the settings at them
    // and logs `user` in. With `tradeMissing` the trade database setting
    // names a file that does not exist. `fixtures` names the fixture folder:
    // "plain" (dates stored as text) or "typed" (date columns).
    explicit Desk(const QString &user = QStringLiteral("Hélène"), bool tradeMissing = false,
                  const char *fixtures = "plain");
    ~Desk();
    Desk(const Desk &) = delete;
    Desk &operator=(const Desk &) = delete;

    MainWindow *main() const { return main_; }
    QString serviceFile() const { return service_; }
    QString tradeFile() const { return trade_; }
    QString fileOf(int sheetNumber) const;

    // Clicks the sheet's toolbar button; returns the sheet, shown.
    SheetWindow *open(int sheetNumber);
    // Opens the sheet and clicks "Voir": its whole table, first record shown.
    SheetWindow *view(int sheetNumber);
    // Clicks a toolbar button by objectName ("Command4" is "Voir").
    void click(const char *toolButton);
    // Clicks one of the active sheet's four navigation buttons.
    void move(SheetWindow *sheet, Move move);

    // Rows stored in a table of the sheet's file, read by a handle of its own.
    int storedRows(int sheetNumber) const;

private:
    QTemporaryDir dir_;
    QString service_;
    QString trade_;
    MainWindow *main_ = nullptr;
};

// Toolbar buttons.
inline constexpr char kNouveau[] = "Command1";
inline constexpr char kVoir[] = "Command4";
inline constexpr char kEffacer[] = "Command5";
inline constexpr char kEnregistrer[] = "Command6";
inline constexpr char kRechercher[] = "Command7";

} // namespace orvane::test
