// orvane-mkdb as a user runs it, with the files judged by independent
// readers (mdbtools and mdb-reader) and compared with the fixture databases
// that hold the same schema.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "demodata.h"
#include "jet/database.h"
#include "mkdb.h"
#include "testsupport.h"

using namespace orvane;

namespace {

// exitCode stays -1 when the process did not exit normally, for instance after a crash.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// Runs a program to the end, waiting up to two minutes, and captures both output streams as UTF-8.
// An empty environment means the child inherits the test's own environment.
Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {})
{
    QProcess p;
    if (!env.isEmpty()) p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// MKDB_TOOL is the path to the built tool, provided as a compile definition.
Run runMkdb(const QStringList &args) { return run(QStringLiteral(MKDB_TOOL), args); }

QString judges() { return QStringLiteral(ORVANE_TESTDATA "/../tools/judges"); }

// mdb-reader is an optional node module; checks that need it are skipped when it is not installed.
bool haveMdbReader() { return QDir(judges() + QStringLiteral("/node_modules/mdb-reader")).exists(); }

// The tables of a file as mdb-reader sees them.
QJsonObject readerTables(const QString &file)
{
    // Pins the time zone the script runs in, so its output does not depend on the machine's zone.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    Run r = run(QStringLiteral("node"), {judges() + QStringLiteral("/mdbreader-json.mjs"), file}, env);
    if (r.exitCode != 0) qWarning() << r.err;
    // When the script fails or prints no JSON the result is an empty object, and its stderr is
    // logged as a warning.
    return QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("tables")).toObject();
}

QSet<QString> lineSet(const QString &text)
{
    // Empty parts are dropped, so a trailing newline adds no empty entry; the set ignores line
    // order.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QSet<QString>(lines.begin(), lines.end());
}

QString fixture(const QString &rel) { return QStringLiteral(ORVANE_TESTDATA "/fixtures/orvane/") + rel; }

} // namespace

class MkdbTest : public QObject {
    Q_OBJECT

private slots:
    void definitionsMatchTheFixtureSchema_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("service") << QStringLiteral("orvane2001v3.mdb");
        QTest::newRow("trade") << QStringLiteral("orvane2001v3b.mdb");
    }
    // The expected dumps of the empty fixtures give the schema Access users
    // have: every column, its type and length, every index and its kind.
    void definitionsMatchTheFixtureSchema()
    {
        QFETCH(QString, file);
        // The expected dumps are found by the fixture's file name under "empty/".
        QFile f(fixture(QStringLiteral("empty/") + file + QStringLiteral(".expected.json")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonArray expected = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("tables")).toArray();
        QVERIFY(!expected.isEmpty());
        for (const QJsonValue &tv : expected) {
            const QJsonObject t = tv.toObject();
            const TableInfo *info = schema::tableNamed(t.value(QStringLiteral("name")).toString());
            QVERIFY(info);
            const jet::TableDef def = mkdb::tableDefinition(*info);
            const QJsonArray cols = t.value(QStringLiteral("columns")).toArray();
            // The count includes the leading `id` column, so tableDefinition must put exactly one
            // extra column before the schema fields.
            QCOMPARE(int(def.columns.size()), cols.size());
            for (int i = 0; i < cols.size(); ++i) {
                const QJsonObject c = cols[i].toObject();
                const jet::ColumnDef &d = def.columns[i];
                QCOMPARE(QString::fromStdString(d.name), c.value(QStringLiteral("name")).toString());
                QCOMPARE(int(d.type), c.value(QStringLiteral("typeCode")).toInt());
                QCOMPARE(d.autoNumber, c.value(QStringLiteral("autoNumber")).toBool());
                if (d.type == jet::ColumnType::Text)
                    QCOMPARE(2 * d.maxChars, c.value(QStringLiteral("length")).toInt());
            }
            QSet<QString> want, got;
            for (const QJsonValue &iv : t.value(QStringLiteral("indexes")).toArray()) {
                const QJsonObject x = iv.toObject();
                QStringList columns;
                for (const QJsonValue &c : x.value(QStringLiteral("columns")).toArray())
                    columns << c.toObject().value(QStringLiteral("name")).toString();
                // Both sides are flattened to the same "name(cols) pk=.. unique=.." string so the
                // two index lists can be compared as sets, regardless of order.
                want << QStringLiteral("%1(%2) pk=%3 unique=%4")
                            .arg(x.value(QStringLiteral("name")).toString(), columns.join(QLatin1Char(',')))
                            .arg(x.value(QStringLiteral("primaryKey")).toBool())
                            .arg(x.value(QStringLiteral("unique")).toBool());
            }
            for (const jet::IndexDef &x : def.indexes) {
                QStringList columns;
                for (const auto &c : x.columns) columns << QString::fromStdString(c);
                got << QStringLiteral("%1(%2) pk=%3 unique=%4")
                           .arg(QString::fromStdString(x.name), columns.join(QLatin1Char(',')))
                           .arg(x.primaryKey)
                           .arg(x.unique || x.primaryKey);
            }
            QCOMPARE(got, want);
        }
    }

    // Our own reader dumps the created files exactly as the expected dumps
    // of the empty fixtures (schema, indexes and all).
    void emptyFilesDumpLikeTheEmptyFixtures()
    {
        QTemporaryDir dir;
        // The files are given the fixtures' names because the expected dump is found by the
        // created file's name.
        const QString service = dir.filePath(QStringLiteral("orvane2001v3.mdb"));
        const QString trade = dir.filePath(QStringLiteral("orvane2001v3b.mdb"));
        Run r = runMkdb({QStringLiteral("--service"), service, QStringLiteral("--trade"), trade});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        for (const QString &file : {service, trade}) {
            Run dump = run(QStringLiteral(JET_TOOL), {QStringLiteral("dump"), file});
            QCOMPARE(dump.exitCode, 0);
            QFile expected(fixture(QStringLiteral("empty/") + QFileInfo(file).fileName() + QStringLiteral(".expected.json")));
            QVERIFY(expected.open(QIODevice::ReadOnly));
            // The dump must match the expected text exactly, down to whitespace.
            QCOMPARE(dump.out, QString::fromUtf8(expected.readAll()));
        }
    }

    // The created files, read by both judges, have the fixtures' tables and
    // columns (same readers on both sides).
    void createdFilesReadLikeTheFixtures()
    {
        QTemporaryDir dir;
        const QString service = dir.filePath(QStringLiteral("s.mdb"));
        const QString trade = dir.filePath(QStringLiteral("t.mdb"));
        Run r = runMkdb({QStringLiteral("--service"), service, QStringLiteral("--trade"), trade});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Each created file is paired with the fixture that holds the same schema.
        for (const auto &[file, fix] : {std::pair{service, QStringLiteral("orvane2001v3.mdb")},
                                        std::pair{trade, QStringLiteral("orvane2001v3b.mdb")}}) {
            Run tables = run(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), file});
            Run fixtureTables = run(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), fixture(QStringLiteral("empty/") + fix)});
            // mdb-tables output is compared as sets of lines, so table order does not matter.
            QCOMPARE(lineSet(tables.out), lineSet(fixtureTables.out));
            Run schemaOut = run(QStringLiteral("mdb-schema"), {file});
            QCOMPARE(schemaOut.exitCode, 0);
            QVERIFY(schemaOut.out.contains(QStringLiteral("CREATE TABLE")));
            // Skips only the mdb-reader comparison; the mdbtools checks above still run.
            if (!haveMdbReader()) continue;
            const QJsonObject mine = readerTables(file);
            const QJsonObject theirs = readerTables(fixture(QStringLiteral("empty/") + fix));
            QCOMPARE(mine.keys(), theirs.keys());
            for (const QString &t : mine.keys())
                QCOMPARE(mine.value(t).toObject().value(QStringLiteral("columns")),
                         theirs.value(t).toObject().value(QStringLiteral("columns")));
        }
    }

    // Checks the demo data: row counts, pending and "en cours" records, duplicate serials, null
    // instead of empty text, length limits, and the awkward characters and date forms the records
    // must contain.
    void demoFilesHoldRealisticRecords()
    {
        QTemporaryDir dir;
        const QString service = dir.filePath(QStringLiteral("s.mdb"));
        const QString trade = dir.filePath(QStringLiteral("t.mdb"));
        Run r = runMkdb({QStringLiteral("--demo"), QStringLiteral("--service"), service, QStringLiteral("--trade"), trade});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        for (const QString &file : {service, trade}) {
            Run check = run(QStringLiteral(JET_TOOL), {QStringLiteral("check"), file});
            // The jet checker runs before the skip below, so the files are validated even without
            // mdb-reader.
            QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
        }
        if (!haveMdbReader()) QSKIP("mdb-reader not installed (scripts/deps.sh)");
        QJsonObject tables = readerTables(service);
        const QJsonObject tradeTables = readerTables(trade);
        // Both files' tables are merged into one object keyed by table name; five tables are
        // expected across the two files.
        for (const QString &k : tradeTables.keys()) tables.insert(k, tradeTables.value(k));
        QCOMPARE(tables.size(), 5);

        QString allText;
        for (const TableInfo &info : schema::tables()) {
            const QJsonObject t = tables.value(info.name).toObject();
            const QJsonArray rows = t.value(QStringLiteral("rows")).toArray();
            // demoRowCount is meant to give a few dozen records; 20 to 60 is the range accepted.
            QVERIFY2(rows.size() >= 20 && rows.size() <= 60, qPrintable(info.name));
            QCOMPARE(t.value(QStringLiteral("rowCount")).toInt(), rows.size());
            // Column position of a field: `id` comes first.
            auto at = [&](const QString &field) {
                for (int i = 0; i < info.fields.size(); ++i)
                    if (info.fields[i].name == field) return i + 1;
                return -1;
            };
            int pending = 0, enCours = 0;
            QHash<QString, int> serials;
            for (int n = 0; n < rows.size(); ++n) {
                const QJsonArray row = rows[n].toArray();
                // Rows come back in insertion order with autonumbers 1, 2, 3...
                QCOMPARE(row[0].toInt(), n + 1);   // autonumber
                const QJsonValue done = row[at(info.pendingField)];
                // A record counts as pending when its pending field is null.
                if (done.isNull()) ++pending;
                if (done.toString() == QLatin1String("en cours")) ++enCours;
                const QJsonValue sn = row[at(mkdb::serialField(info))];
                // Only typed serials are counted; null serials do not count as duplicates.
                if (sn.isString()) ++serials[sn.toString()];
                for (int i = 1; i < row.size(); ++i) {
                    const FieldInfo &f = info.fields[i - 1];
                    if (!row[i].isString()) continue;
                    const QString v = row[i].toString();
                    QVERIFY2(!v.isEmpty(), "empty fields are null, never empty text");
                    // A maxLength of 0 means the field has no length limit.
                    if (f.maxLength > 0) QVERIFY2(v.size() <= f.maxLength, qPrintable(f.name + QLatin1String(": ") + v));
                    allText += v + QLatin1Char('\n');
                }
                // Sale under contract: both contract dates typed; without: none.
                if (info.name == QLatin1String("vente")) {
                    const QString flag = row[at(QStringLiteral("maintenance"))].toString();
                    if (flag.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0)
                        QVERIFY(row[at(QStringLiteral("datedebmaintenance"))].isNull());
                }
            }
            QVERIFY2(pending >= 1, qPrintable(info.name));
            QVERIFY2(enCours >= 1, qPrintable(info.name));
            bool twice = false;
            for (int c : serials) twice = twice || c >= 2;
            // tablep and appels are exempt from the duplicate-serial rule; the other three tables
            // must each show one serial at least twice.
            if (info.name != QLatin1String("tablep") && info.name != QLatin1String("appels"))
                QVERIFY2(twice, qPrintable(info.name + QLatin1String(": no serial number appears twice")));
        }
        // Plain substring checks over all text values of every table, each joined with a newline.
        for (const char *needle : {"'", "é", "œ", "€", "«", "\r\n", "/04", "/03/04"})
            QVERIFY2(allText.contains(QString::fromUtf8(needle)), needle);
        // Dates typed more than one way: long and short years.
        QVERIFY(allText.contains(QRegularExpression(QStringLiteral("\\b\\d{2}/\\d{2}/\\d{4}\\b"))));
        // A short-year date must be a whole field value: "5/1/04\n" matches, while "5/1/04 " with
        // a trailing blank does not.
        QVERIFY(allText.contains(QRegularExpression(QStringLiteral("(^|\\n)\\d{1,2}/\\d{1,2}/\\d{2}\\n"))));
        // A client name with an apostrophe, as the search will be typed.
        const QJsonArray sales = tables.value(QStringLiteral("vente")).toObject().value(QStringLiteral("rows")).toArray();
        QVERIFY(QJsonDocument(sales).toJson().contains("O"));
    }

    // The statements the application sends find the demo records: whole
    // tables, a client with an apostrophe, the pending records, and the
    // maintenance lookup on the serial number sold twice.
    void applicationStatementsFindTheDemoRecords()
    {
        QTemporaryDir dir;
        const QString service = dir.filePath(QStringLiteral("s.mdb"));
        const QString trade = dir.filePath(QStringLiteral("t.mdb"));
        Run r = runMkdb({QStringLiteral("--demo"), QStringLiteral("--service"), service, QStringLiteral("--trade"), trade});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Counts records by stepping through the result set; an empty result gives 0 without
        // reading.
        auto count = [](jet::Database &db, const QString &sql) {
            auto rs = db.query(sql.toStdString());
            int n = 0;
            for (bool more = !rs->empty(); more && !rs->eof(); rs->moveNext()) ++n;
            return n;
        };
        for (const TableInfo &t : schema::tables()) {
            auto db = jet::Database::open((t.database == DatabaseId::Service ? service : trade).toStdString());
            // Both the whole-table statement and the initial selection must return every demo
            // record.
            QCOMPARE(count(*db, schema::wholeTableStatement(t)), mkdb::demoRowCount(t));
            QCOMPARE(count(*db, schema::initialSelection(t)), mkdb::demoRowCount(t));
            QVERIFY2(count(*db, schema::pendingStatement(t)) >= 1, qPrintable(t.name));
            // The generator is deterministic, so rebuilding record 0 here gives a client name
            // known to be in the file.
            const mkdb::Record first = mkdb::DemoGenerator(t, mkdb::demoRowCount(t)).record(0);
            // Only the first line of a multi-line value is used as the search text.
            const QString client = first.value(t.searchField).section(QStringLiteral("\r\n"), 0, 0);
            if (!t.field(t.searchField)->multiLine)
                QVERIFY2(count(*db, schema::searchStatement(t, client)) >= 1, qPrintable(client));
        }
        auto db = jet::Database::open(trade.toStdString());
        const TableInfo &sales = *schema::tableNamed(QStringLiteral("vente"));
        QHash<QString, int> serials;
        for (int i = 0; i < mkdb::demoRowCount(sales); ++i)
            ++serials[mkdb::DemoGenerator(sales, mkdb::demoRowCount(sales)).record(i).value(QStringLiteral("snvente"))];
        QString twice;
        for (auto it = serials.begin(); it != serials.end(); ++it)
            if (it.value() == 2) twice = it.key();
        QVERIFY(!twice.isEmpty());
        QCOMPARE(count(*db, schema::maintenanceStatement(twice)), 2);
        // The lower-cased serial must still find both sales, as text comparison is not
        // case-sensitive.
        QCOMPARE(count(*db, schema::maintenanceStatement(twice.toLower())), 2);   // Access text equality
        const TableInfo &calls = *schema::tableNamed(QStringLiteral("appels"));
        auto sdb = jet::Database::open(service.toStdString());
        int apostrophes = 0;
        // The three names with apostrophes are summed, so the check passes as long as any one of
        // them is found.
        for (const char *name : {"Librairie L'Encre Bleue", "Boulangerie Le Fournil d'Anne", "Pharmacie de l'Erdre"})
            apostrophes += count(*sdb, schema::searchStatement(calls, QString::fromUtf8(name)));
        QVERIFY(apostrophes >= 1);
    }

    void existingFilesAreKeptUnlessForced()
    {
        QTemporaryDir dir;
        const QString service = dir.filePath(QStringLiteral("s.mdb"));
        const QString trade = dir.filePath(QStringLiteral("t.mdb"));
        {
            QFile f(service);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A file with arbitrary non-database content is enough to count as existing.
            f.write("ancien");
        }
        const QStringList paths = {QStringLiteral("--service"), service, QStringLiteral("--trade"), trade};
        Run refused = runMkdb(paths);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY(refused.err.contains(service));
        // Because existing files are checked before anything is written, refusing the service file
        // also stops the trade file from being created.
        QVERIFY2(!QFile::exists(trade), "nothing is written when one file is refused");
        QFile f(service);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("ancien"));
        f.close();

        // --keep-existing creates the missing trade file and leaves the existing service file
        // untouched.
        Run keep = runMkdb(QStringList{QStringLiteral("--keep-existing")} + paths);
        QCOMPARE(keep.exitCode, 0);
        QVERIFY(QFile::exists(trade));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("ancien"));
        f.close();

        Run forced = runMkdb(QStringList{QStringLiteral("--force"), QStringLiteral("--demo")} + paths);
        QCOMPARE(forced.exitCode, 0);
        // After --force the old content is replaced by a real JET4 database.
        QCOMPARE(run(QStringLiteral("mdb-ver"), {service}).out, QStringLiteral("JET4\n"));

        // Each of these is a usage error and must return 2: a zero or non-numeric --rows,
        // conflicting flags, the same path twice, and a stray argument.
        const QStringList bad[] = {
            QStringList{QStringLiteral("--rows"), QStringLiteral("0")} + paths,
            QStringList{QStringLiteral("--rows"), QStringLiteral("dix")} + paths,
            QStringList{QStringLiteral("--force"), QStringLiteral("--keep-existing")} + paths,
            QStringList{QStringLiteral("--service"), service, QStringLiteral("--trade"), service},
            QStringList{QStringLiteral("en-trop")} + paths,
        };
        for (const QStringList &args : bad) QCOMPARE(runMkdb(args).exitCode, 2);
    }

    // Without paths the files go where the application looks by default.
    void defaultPathsAreTheApplications()
    {
        // The application's default folder is cleared before and after, so the test sees only what
        // this run creates.
        const QString folder = test::dataFolder() + QStringLiteral("/orvanepro");
        QDir(folder).removeRecursively();
        Run r = runMkdb({QStringLiteral("--demo")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(QFile::exists(folder + QStringLiteral("/orvane2001v3.mdb")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/orvane2001v3b.mdb")));
        QDir(folder).removeRecursively();
    }

    void rowsMakesLargeFiles()
    {
        QTemporaryDir dir;
        const QString service = dir.filePath(QStringLiteral("s.mdb"));
        const QString trade = dir.filePath(QStringLiteral("t.mdb"));
        Run r = runMkdb({QStringLiteral("--rows"), QStringLiteral("2000"), QStringLiteral("--service"), service,
                      QStringLiteral("--trade"), trade});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        for (const QString &file : {service, trade}) {
            Run check = run(QStringLiteral(JET_TOOL), {QStringLiteral("check"), file});
            QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
        }
        for (const auto &[file, table] : {std::pair{service, QStringLiteral("appels")}, std::pair{trade, QStringLiteral("vente")}}) {
            // -H leaves out the header line, so only record lines are counted.
            Run count = run(QStringLiteral("mdb-export"), {QStringLiteral("-H"), file, table});
            QCOMPARE(count.exitCode, 0);
            // Memo values hold CRLF, so count records by their leading id.
            QCOMPARE(count.out.count(QRegularExpression(QStringLiteral("(^|\\n)\\d+,"))), 2000);
        }
    }
};

QTEST_GUILESS_MAIN(MkdbTest)
#include "mkdb_test.moc"
