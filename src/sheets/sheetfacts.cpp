/*
 * Holds the one constant table of per-sheet facts and the lookups over it. The entries sit in
 * active-sheet number order (Return 0, Loan 1, Calls 2, Rental 3, Sale 4), so sheetFacts indexes
 * the array directly by number. Reordering the braces without renumbering would hand every caller
 * another sheet's facts. sheetFactsOfWindow finds an entry by window objectName instead, and
 * sheetTable passes the number on to the schema.
 */
#include "sheets/sheetfacts.h"

#include "data/schema.h"

namespace orvane {
namespace {

// Each entry's `number` equals its index. A `hides` list ends at its first -1, so the calls sheet
// hides none. Absent date boxes, pairs, maintenance and flag names are nullptr. Pairs may share a
// box: the loan sheet tests dateaccordS2 against two ends. The rental sheet's first pair runs from
// Text8 to Text7, against the order of the names.
const std::array<SheetFacts, sheet::Count> kSheets = {{
    {
        sheet::Return, "retour", "Retour",
        {sheet::Sale, sheet::Loan, -1},
        "Label1", settings::DisplayFlag::ReturnTitle,
        "erreur dans l'accès de la feuille de retour",
        {"movefirst", "moveback", "moveforward", "movelast"}, "Fermer", "utilisateur",
        {{{"dateaccordS1", false}, {"datereceptionS1", true}, {"dateretourS1", true}}},
        {{{"dateaccordS1", "datereceptionS1"}, {"datereceptionS1", "dateretourS1"}}},
        StoredPicture::Equipment, false,
        "maintenanceretour", "numserieretourS", "materielS1", true,
        nullptr, nullptr, {nullptr, nullptr},
    },
    {
        sheet::Loan, "Pretmat", "Pret",
        {sheet::Return, sheet::Sale, sheet::Rental},
        "Label3", settings::DisplayFlag::LoanTitle,
        // The loan sheet's message has always been written without the
        // accent on "acces"; users know it so.
        "erreur dans l'acces de la feuille de prêt",
        {"movefirstP", "movepreviousP", "movenext", "movelastP"}, "Fermerr", "utilp",
        {{{"dateaccordS2", false}, {"dateenvoiS2", true}, {"dateretourhsS2", true}}},
        {{{"dateaccordS2", "dateenvoiS2"}, {"dateaccordS2", "dateretourhsS2"}}},
        StoredPicture::Equipment, false,
        "Command1", "numseriepretS", "materielS2", false,
        nullptr, nullptr, {nullptr, nullptr},
    },
    {
        sheet::Calls, "appels", "appels",
        {-1, -1, -1},
        "Label3", settings::DisplayFlag::CallsTitle,
        "erreur dans l'accès de la feuille des appels",
        {"Command1", "Command2", "Command3", "Command4"}, "fermerappels", "usernameappel",
        {{{"dateappelgS", false}, {"dateresolutionS", true}, {nullptr, false}}},
        {{{"dateappelgS", "dateresolutionS"}, {nullptr, nullptr}}},
        StoredPicture::None, true,
        nullptr, nullptr, nullptr, false,
        nullptr, nullptr, {nullptr, nullptr},
    },
    {
        sheet::Rental, "locationorv", "Location",
        {sheet::Sale, sheet::Return, sheet::Loan},
        "Label1", settings::DisplayFlag::RentalTitle,
        "erreur dans l'accès de la feuille de location",
        {"Command5", "Command4", "Command3", "Command2"}, "Command1", "Label7",
        {{{"Text7", true}, {"Text8", true}, {"Text9", true}}},
        {{{"Text8", "Text7"}, {"Text8", "Text9"}}},
        StoredPicture::None, false,
        nullptr, nullptr, nullptr, false,
        nullptr, nullptr, {nullptr, nullptr},
    },
    {
        sheet::Sale, "Venteorv", "Vente",
        {sheet::Rental, sheet::Return, sheet::Loan},
        "Label1", settings::DisplayFlag::SaleTitle,
        "erreur dans l'accès de la feuille de vente",
        {"Command2", "Command3", "Command4", "Command5"}, "Command1", "Label15",
        {{{"Text9", false}, {"Text10", true}, {nullptr, false}}},
        {{{"Text9", "Text10"}, {nullptr, nullptr}}},
        StoredPicture::None, false,
        nullptr, nullptr, nullptr, false,
        "Command6", "Text8", {"Text9", "Text10"},
    },
}};

} // namespace

// A fixed-extent view straight into the static array, with no copy; it stays valid for the whole
// run.
std::span<const SheetFacts, sheet::Count> allSheetFacts()
{
    return std::span<const SheetFacts, sheet::Count>(kSheets);
}

// A negative number or one of five and above gives nullptr instead of reading past the array.
const SheetFacts *sheetFacts(int number)
{
    if (number < 0 || number >= sheet::Count)
        return nullptr;
    return &kSheets[number];
}

// Linear scan with exact, case-sensitive comparison; the first matching entry wins, and an unknown
// name gives nullptr.
const SheetFacts *sheetFactsOfWindow(const QString &window)
{
    for (const SheetFacts &f : kSheets) {
        if (window == QLatin1String(f.window))
            return &f;
    }
    return nullptr;
}

// Dereferenced unchecked, so schema::tableForSheet must return a table for every valid sheet
// number.
const TableInfo &sheetTable(const SheetFacts &facts)
{
    return *schema::tableForSheet(facts.number);
}

} // namespace orvane
