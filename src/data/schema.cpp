/*
 * Describes the application's five record sheets and the maintenance lookup as fixed tables: each
 * ties database columns to the names of the boxes that show them, and the statements a record
 * source can be given are built from them. buildTables() makes the sheet tables once and in sheet
 * order, so a table's sheet number is also its index in tables(), which tableForSheet relies on.
 * The lookups compare names against these fixed lists and return pointers into static storage that
 * stay valid for the life of the program. Text that a user types only reaches SQL through
 * sqlTextLiteral().
 */
#include "data/schema.h"

namespace orvane {

namespace {

// Builds a text field; max is the length given for the box, and multiLine is set only for the
// longer free-text columns.
FieldInfo text(const char *name, const char *box, int max, bool multiLine = false) {
    return FieldInfo{QString::fromLatin1(name), QString::fromLatin1(box), max, multiLine,
                     FieldKind::Text};
}
FieldInfo date(const char *name, const char *box, int max) {
    return FieldInfo{QString::fromLatin1(name), QString::fromLatin1(box), max, false,
                     FieldKind::Date};
}
FieldInfo flag(const char *name, const char *box, int max) {
    return FieldInfo{QString::fromLatin1(name), QString::fromLatin1(box), max, false,
                     FieldKind::Flag};
}
// An author field is tied to a label rather than a typed box, and its max is always 0; the record
// view counts a change to it as a label change, not typing.
FieldInfo author(const char *name, const char *label) {
    return FieldInfo{QString::fromLatin1(name), QString::fromLatin1(label), 0, false,
                     FieldKind::Author};
}

// searchField names the column that searchStatement() compares with typed text, and pendingField
// the column that pendingStatement() tests for NULL; both must be names of columns in the table.
TableInfo makeTable(int sheet, DatabaseId db, const char *name, const char *window,
                    const char *source, QList<FieldInfo> fields, const char *search,
                    const char *pending) {
    TableInfo t;
    t.sheet = sheet;
    t.database = db;
    t.name = QString::fromLatin1(name);
    t.window = QString::fromLatin1(window);
    t.recordSource = QString::fromLatin1(source);
    t.fields = std::move(fields);
    t.searchField = QString::fromLatin1(search);
    t.pendingField = QString::fromLatin1(pending);
    return t;
}

// The sheet argument of each entry must match its position in the list (0 to 4 here), or
// tableForSheet() returns the wrong table. Each table in this list has exactly one author field,
// and it comes last.
QList<TableInfo> buildTables() {
    QList<TableInfo> all;
    all << makeTable(0, DatabaseId::Service, "orvane2001", "retour", "BaseR",
                     {text("emetteur", "emetteurS2", 50),
                      text("naccord", "accordS1", 50),
                      date("dateaccord", "dateaccordS1", 20),
                      text("client", "clientS1", 255),
                      text("materiel", "materielS1", 255),
                      text("numserieretour", "numserieretourS", 50),
                      text("motif", "motifretour1", 255, true),
                      date("daterecp", "datereceptionS1", 20),
                      text("parquirecep", "parquiS1", 50),
                      date("dateretourclient", "dateretourS1", 20),
                      text("intervention", "reparationS1", 255, true),
                      text("parquiinterv", "intervquiS1", 255),
                      author("nomauteur", "utilisateur")},
                     "client", "dateretourclient");
    all << makeTable(1, DatabaseId::Service, "tablep", "Pretmat", "BaseR",
                     {text("emetteurp", "emetteurS2", 255),
                      text("naccordp", "numaccordS2", 100),
                      date("dateaccordp", "dateaccordS2", 30),
                      text("clientp", "clientS2", 255, true),
                      text("materielp", "materielS2", 255, true),
                      text("numseriepret", "numseriepretS", 50),
                      text("motifp", "motifS2", 255, true),
                      text("parquip", "parqiuS2", 50),
                      date("dateenvoip", "dateenvoiS2", 20),
                      text("retourmathsp", "retourmatkcS2", 255),
                      date("dateretourhsp", "dateretourhsS2", 20),
                      text("rdzvp", "rdzS2", 255, true),
                      author("nomauteurp", "utilp")},
                     "clientp", "dateenvoip");
    all << makeTable(2, DatabaseId::Service, "appels", "appels", "BaseR",
                     {text("nomclientAp", "clientg", 255),
                      text("adresseAp", "adresseclientS", 255),
                      text("VilleAp", "villeclientappelS", 255),
                      text("telephoneAp", "telephoneappelS", 20),
                      text("faxAp", "faxS", 20),
                      text("contactap", "contaxtAp", 50),
                      text("produitAp", "produitS", 50),
                      text("versionAp", "versionS", 50),
                      date("dateappelG", "dateappelgS", 20),
                      text("motifAppel", "motifappelS", 255, true),
                      text("destinataireAp", "destinataireappelS", 255),
                      date("dateresolutiong", "dateresolutionS", 20),
                      text("resolutionAp", "resolutionAp", 255, true),
                      text("parquiresoluAp", "parquiApS", 255),
                      text("typemodeleAp", "typemodelS", 255),
                      text("numdeserieAp", "numserieS", 255),
                      author("nomauteurg", "usernameappel")},
                     "nomclientAp", "dateresolutiong");
    all << makeTable(3, DatabaseId::Trade, "location", "locationorv", "BaseRb",
                     {text("nomloc", "clientloc", 255),
                      text("adresseloc", "adresseloc", 255),
                      text("villeloc", "Text1", 255),
                      text("telloc", "Text2", 20),
                      text("faxloc", "Text3", 20),
                      text("materielloc", "Text4", 255),
                      text("snloc", "Text5", 255),
                      text("motifloc", "Text6", 255, true),
                      date("faitleloc", "Text7", 20),
                      text("tarifloc", "Text10", 255),
                      date("dureeduloc", "Text8", 20),
                      date("dureeauloc", "Text9", 20),
                      author("userloc", "Label7")},
                     "nomloc", "faitleloc");
    all << makeTable(4, DatabaseId::Trade, "vente", "Venteorv", "baseRb",
                     {text("nomvente", "Text1", 255),
                      text("adressevente", "Text2", 255),
                      text("villevente", "Text3", 255),
                      text("telvente", "Text4", 50),
                      text("faxvente", "Text5", 50),
                      text("matvendu", "Text6", 255),
                      text("snvente", "Text7", 255),
                      flag("maintenance", "Text8", 1),
                      date("datedebmaintenance", "Text9", 10),
                      date("finmaintenance", "Text10", 10),
                      date("faitlevente", "Text11", 10),
                      text("tarifvente", "Text12", 255),
                      date("envoyele", "Text13", 10),
                      author("uservente", "Label15")},
                     "nomvente", "envoyele");
    return all;
}

}  // namespace

// Linear, case-sensitive search that returns the first field with exactly this column name, or
// nullptr when there is none.
const FieldInfo *TableInfo::field(const QString &fieldName) const {
    for (const FieldInfo &f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

// Same search, by box name, for code that starts from a widget and needs its column.
const FieldInfo *TableInfo::fieldForBox(const QString &boxName) const {
    for (const FieldInfo &f : fields)
        if (f.box == boxName) return &f;
    return nullptr;
}

// Returns the first author field; for maintenanceLookup(), which has none, this gives nullptr.
const FieldInfo *TableInfo::author() const {
    for (const FieldInfo &f : fields)
        if (f.kind == FieldKind::Author) return &f;
    return nullptr;
}

namespace schema {

// Any id other than Service gets the second file, so a new DatabaseId value would fall through to
// it without error.
const DatabaseInfo &database(DatabaseId id) {
    static const DatabaseInfo service{DatabaseId::Service, QStringLiteral("c:\\orvanepro\\orvane2001v3.mdb")};
    static const DatabaseInfo trade{DatabaseId::Trade, QStringLiteral("c:\\orvanepro\\orvane2001v3b.mdb")};
    return id == DatabaseId::Service ? service : trade;
}

const QList<TableInfo> &tables() {
    // Built on the first call only, since initialising a function-local static happens once; later
    // calls return the same list.
    static const QList<TableInfo> all = buildTables();
    return all;
}

const TableInfo *tableForSheet(int sheet) {
    const QList<TableInfo> &all = tables();
    // Negative sheets, such as the -1 of maintenanceLookup(), and sheets past the end give
    // nullptr.
    if (sheet < 0 || sheet >= all.size()) return nullptr;
    return &all[sheet];
}

// Case-insensitive, unlike the field lookups. maintenanceLookup() is not in tables(), so "vente"
// always finds sheet 4.
const TableInfo *tableNamed(const QString &name) {
    for (const TableInfo &t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

const TableInfo &maintenanceLookup() {
    // A second view of the vente table with its own boxes and maximums of 0, and with no search or
    // pending field; it is kept out of tables() so that the sheet and name lookups never return
    // it.
    static const TableInfo lookup =
        makeTable(-1, DatabaseId::Trade, "vente", "maintenance", "baseRv",
                  {flag("maintenance", "ouinonmaint", 0),
                   date("datedebmaintenance", "dumaint", 0),
                   date("finmaintenance", "aumaint", 0)},
                  "", "");
    return lookup;
}

// Doubles every single quote and wraps the result in quotes, e.g. O'Neil becomes 'O''Neil', so the
// typed text stays one literal.
QString sqlTextLiteral(const QString &text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// Gives "SELECT * FROM name" followed by a space, for when a window needs the table as a statement
// instead of a bare name.
QString wholeTableStatement(const TableInfo &t) {
    return QStringLiteral("SELECT * FROM ") + t.name + QLatin1Char(' ');
}

// The bare table name, which the record source accepts as a selection on its own.
QString initialSelection(const TableInfo &t) { return t.name; }

// For the appels table and the typed text Dupont, this gives SELECT * FROM appels WHERE
// nomclientAp='Dupont'; the comparison is an exact equality on the search field.
QString searchStatement(const TableInfo &t, const QString &typedName) {
    return QStringLiteral("SELECT * FROM ") + t.name + QStringLiteral(" WHERE ") +
           t.searchField + QLatin1Char('=') + sqlTextLiteral(typedName);
}

// Selects the records whose pending column is NULL; since an emptied box writes NULL, emptying
// that date box puts the record back in this selection.
QString pendingStatement(const TableInfo &t) {
    return QStringLiteral("SELECT * FROM ") + t.name + QStringLiteral(" WHERE ") +
           t.pendingField + QStringLiteral(" IS NULL");
}

// The table and column are fixed here rather than taken from a TableInfo; snvente is the
// serial-number column of sheet 4.
QString maintenanceStatement(const QString &serialNumber) {
    return QStringLiteral("SELECT * FROM vente WHERE snvente=") + sqlTextLiteral(serialNumber);
}

}  // namespace schema
}  // namespace orvane
