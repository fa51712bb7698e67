// The schema as data and the statements built from it.
#include <QtTest>

#include "data/schema.h"

using namespace orvane;

// Qt Test runs each `*_data` slot first to fill the rows that its twin slot then fetches with
// QFETCH, once per row.
class SchemaTest : public QObject {
    Q_OBJECT
private slots:
    void statements_data();
    void statements();
    void typedTextStaysALiteral_data();
    void typedTextStaysALiteral();
    void sheetsAndTables();
    void boxLimits_data();
    void boxLimits();
};

// Sheets 0 to 4 each map to one table. Each row pins that table's whole-table statement, its
// search on the search field with a quoted name, and its pending filter on a date field being
// NULL.
void SchemaTest::statements_data() {
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("whole");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("pending");
    // The whole-table statement ends in a space and QCOMPARE is exact, so a builder that drops
    // that space fails every row.
    QTest::newRow("returns") << 0 << "SELECT * FROM orvane2001 "
                             << "SELECT * FROM orvane2001 WHERE client='Dupont'"
                             << "SELECT * FROM orvane2001 WHERE dateretourclient IS NULL";
    QTest::newRow("loans") << 1 << "SELECT * FROM tablep "
                           << "SELECT * FROM tablep WHERE clientp='Dupont'"
                           << "SELECT * FROM tablep WHERE dateenvoip IS NULL";
    QTest::newRow("calls") << 2 << "SELECT * FROM appels "
                           << "SELECT * FROM appels WHERE nomclientAp='Dupont'"
                           << "SELECT * FROM appels WHERE dateresolutiong IS NULL";
    QTest::newRow("rentals") << 3 << "SELECT * FROM location "
                             << "SELECT * FROM location WHERE nomloc='Dupont'"
                             << "SELECT * FROM location WHERE faitleloc IS NULL";
    QTest::newRow("sales") << 4 << "SELECT * FROM vente "
                           << "SELECT * FROM vente WHERE nomvente='Dupont'"
                           << "SELECT * FROM vente WHERE envoyele IS NULL";
}

void SchemaTest::statements() {
    QFETCH(int, sheet);
    QFETCH(QString, whole);
    QFETCH(QString, search);
    QFETCH(QString, pending);
    // QVERIFY ends the row on a null table before it is dereferenced for the three comparisons.
    const TableInfo *t = schema::tableForSheet(sheet);
    QVERIFY(t);
    QCOMPARE(schema::wholeTableStatement(*t), whole);
    QCOMPARE(schema::searchStatement(*t, QStringLiteral("Dupont")), search);
    QCOMPARE(schema::pendingStatement(*t), pending);
}

// Typed text can never close the literal early: every quote is doubled and
// nothing is trimmed, so the text comes back whole from the literal.
void SchemaTest::typedTextStaysALiteral_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("literal");
    // Each quote is doubled and the whole is wrapped in one quote each side. For example, "only
    // quotes" has two quotes, which become four, plus the two wrapping quotes, giving six.
    QTest::newRow("apostrophe") << "L'Atelier du Son" << "'L''Atelier du Son'";
    QTest::newRow("empty") << "" << "''";
    QTest::newRow("only quotes") << "''" << "''''''";
    QTest::newRow("injection") << "x' OR 'a'='a" << "'x'' OR ''a''=''a'";
    // Leading and trailing blanks stay inside the quotes, so the literal builder must not trim.
    QTest::newRow("blanks kept") << " Dupont " << "' Dupont '";
    QTest::newRow("accents") << "Cave L'\u0152noth\u00e8que" << "'Cave L''\u0152noth\u00e8que'";
}

void SchemaTest::typedTextStaysALiteral() {
    QFETCH(QString, typed);
    QFETCH(QString, literal);
    QCOMPARE(schema::sqlTextLiteral(typed), literal);
    // The same literal has to appear in the loan search (sheet 1, field clientp) and in the
    // maintenance statement on vente, so both builders must quote exactly as sqlTextLiteral does.
    const TableInfo *loans = schema::tableForSheet(1);
    QCOMPARE(schema::searchStatement(*loans, typed),
             QStringLiteral("SELECT * FROM tablep WHERE clientp=") + literal);
    QCOMPARE(schema::maintenanceStatement(typed),
             QStringLiteral("SELECT * FROM vente WHERE snvente=") + literal);
}

void SchemaTest::sheetsAndTables() {
    QCOMPARE(schema::tables().size(), 5);
    // Indices just outside 0..4 must give null rather than a table.
    QVERIFY(!schema::tableForSheet(-1));
    QVERIFY(!schema::tableForSheet(5));
    for (const TableInfo &t : schema::tables()) {
        // Pointers are compared, so the sheet and name lookups must return the very entries of the
        // list that tables() exposes. Looking up the upper-cased name shows that name lookup
        // ignores case.
        QCOMPARE(schema::tableForSheet(t.sheet), &t);
        QCOMPARE(schema::tableNamed(t.name.toUpper()), &t);
        // Each table has exactly one author field, bound to a label, and its
        // search and pending fields are fields of the table.
        QVERIFY(t.author());
        QCOMPARE(t.author()->maxLength, 0);
        QVERIFY(t.field(t.searchField));
        QVERIFY(t.field(t.pendingField));
        // The pending field must be a date, matching the IS NULL filter built from it in
        // statements().
        QCOMPARE(t.field(t.pendingField)->kind, FieldKind::Date);
        QSet<QString> boxes;
        for (const FieldInfo &f : t.fields) {
            // Box names must be unique within a table, since fieldForBox maps each box to one
            // field; on failure the table and box are printed.
            QVERIFY2(!boxes.contains(f.box), qPrintable(t.name + " " + f.box));
            boxes.insert(f.box);
            QCOMPARE(t.fieldForBox(f.box), &f);
        }
    }
    QCOMPARE(schema::database(schema::tableForSheet(3)->database).defaultPath,
             QStringLiteral("c:\\orvanepro\\orvane2001v3b.mdb"));
    // The maintenance lookup is not one of the five sheet tables, yet it resolves boxes to fields
    // through the same fieldForBox.
    QCOMPARE(schema::maintenanceLookup().recordSource, QStringLiteral("baseRv"));
    QCOMPARE(schema::maintenanceLookup().fieldForBox("dumaint")->name,
             QStringLiteral("datedebmaintenance"));
}

// Date fields differ in their limits by table (20, 30, 10), and among these rows only the loan
// client box is multi-line.
void SchemaTest::boxLimits_data() {
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("max");
    QTest::addColumn<bool>("multiLine");
    QTest::newRow("return date") << 0 << "dateaccord" << 20 << false;
    QTest::newRow("loan accord date") << 1 << "dateaccordp" << 30 << false;
    QTest::newRow("loan client") << 1 << "clientp" << 255 << true;
    QTest::newRow("call date") << 2 << "dateappelG" << 20 << false;
    QTest::newRow("rental date") << 3 << "dureeauloc" << 20 << false;
    QTest::newRow("sale date") << 4 << "envoyele" << 10 << false;
    QTest::newRow("sale flag") << 4 << "maintenance" << 1 << false;
    QTest::newRow("sale phone") << 4 << "telvente" << 50 << false;
}

void SchemaTest::boxLimits() {
    QFETCH(int, sheet);
    QFETCH(QString, field);
    QFETCH(int, max);
    QFETCH(bool, multiLine);
    // A field name missing from the table gives null, and QVERIFY stops before maxLength is read.
    const FieldInfo *f = schema::tableForSheet(sheet)->field(field);
    QVERIFY(f);
    QCOMPARE(f->maxLength, max);
    QCOMPARE(f->multiLine, multiLine);
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, so these tests need no display; the .moc include
// supplies the Q_OBJECT code for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(SchemaTest)
#include "schema_test.moc"
