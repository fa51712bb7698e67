#pragma once

// The two database files of Orvane PRO, their tables and fields, the box of
// each sheet bound to each field, and the statements the application sends.
//
// This is the one place that names tables, fields and statements: sheets,
// record commands and the maintenance lookup all read them from here. The
// application never creates or alters a table; it expects each file to hold
// the tables and fields listed here (the engine matches names without
// regard to case, but the names are kept exactly as written here).
//
// Every statement built from text the user typed (a client name, a serial
// number) carries that text as an SQL string literal with each quote
// doubled, so the typed text can never change the statement: "L'Atelier du
// Son" is searched for as it is.

#include <QList>
#include <QString>

namespace orvane {

enum class DatabaseId { Service, Trade };

struct DatabaseInfo {
    DatabaseId id;
    // The file's path is a setting (settings/settings.h: servicePath,
    // tradePath).
    // Path used when a sheet is opened and the setting is empty.
    QString defaultPath;
};

enum class FieldKind {
    Text,    // free text
    Date,    // a date typed as free text (read by the sheets' date check)
    Flag,    // "O" / "N"
    Author,  // the user name given at login; shown by a bound label
};

// Characters an author field holds: every new record stores the login name
// there, so no longer name can be accepted at login.
inline constexpr int kAuthorLength = 50;

struct FieldInfo {
    QString name;       // field of the table, e.g. "dateenvoip"
    QString box;        // objectName of the bound text box or label, e.g. "dateenvoiS2"
    int maxLength = 0;  // characters the box accepts while typing; 0: no limit set (labels)
    bool multiLine = false;
    FieldKind kind = FieldKind::Text;
};

struct TableInfo {
    // Active-sheet number of the sheet editing the table (0 return, 1 loan,
    // 2 calls, 3 rental, 4 sale); -1 for the maintenance lookup.
    int sheet = -1;
    DatabaseId database = DatabaseId::Service;
    QString name;          // table, e.g. "tablep"
    QString window;        // objectName of the window, e.g. "Pretmat"
    QString recordSource;  // objectName of the window's record source, e.g. "BaseR"
    QList<FieldInfo> fields;  // the bound fields, in the Tab order of the window
    QString searchField;   // client field compared by the search ("clientp"); empty for the lookup
    QString pendingField;  // completion field of the pending selection ("dateenvoip"); empty for the lookup

    // Field by name (exact) or by box objectName; nullptr when absent.
    const FieldInfo *field(const QString &fieldName) const;
    const FieldInfo *fieldForBox(const QString &boxName) const;
    // The author field (the bound label); nullptr for the lookup.
    const FieldInfo *author() const;
};

namespace schema {

const DatabaseInfo &database(DatabaseId id);

// The five tables, in active-sheet order (index == sheet number).
const QList<TableInfo> &tables();
// Table of a sheet number; nullptr outside 0..4.
const TableInfo *tableForSheet(int sheet);
// Table by name, without regard to case; nullptr when unknown.
const TableInfo *tableNamed(const QString &name);
// The maintenance lookup window: record source "baseRv" over table "vente",
// with its three bound boxes ("ouinonmaint", "dumaint", "aumaint").
const TableInfo &maintenanceLookup();

// `text` as an SQL string literal: between single quotes, each single quote
// inside doubled. Any text at all gives a valid literal.
QString sqlTextLiteral(const QString &text);

// "SELECT * FROM tablep " (one trailing blank).
QString wholeTableStatement(const TableInfo &t);
// The whole-table statement naming the table alone before any selection:
// the table name, e.g. "tablep".
QString initialSelection(const TableInfo &t);
// Records of one client: "SELECT * FROM tablep WHERE clientp=" followed by
// the typed name as a string literal. The name is used as typed (not
// trimmed); an empty name selects the records whose client is empty text.
QString searchStatement(const TableInfo &t, const QString &typedName);
// Pending records: "SELECT * FROM tablep WHERE dateenvoip IS NULL".
QString pendingStatement(const TableInfo &t);
// Maintenance lookup: "SELECT * FROM vente WHERE snvente=" followed by the
// serial number as a string literal.
QString maintenanceStatement(const QString &serialNumber);

}  // namespace schema
}  // namespace orvane
