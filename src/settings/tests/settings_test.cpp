// The typed settings read and write the keys that installations already
// hold: a hand-written option.ini and pageencours.ini are read back through
// them, and what they write lands under the same names.
#include "settings/settings.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

using namespace orvane;

namespace {

// Writes a hand-made INI file named after the application into the OrvanePro subfolder of the test
// folder, truncating any earlier file. Reads then go through the same files the store uses.
void writeIni(const QString &application, const QByteArray &content)
{
    const QString folder = test::configFolder() + "/OrvanePro";
    QDir().mkpath(folder);
    QFile ini(folder + "/" + application + ".ini");
    // On failure QVERIFY marks the test failed and returns from this helper only.
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(content);
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    // Clearing before each test keeps values written by one test out of the next.
    void init() { test::clearSettings(); }

    void readsAnExistingInstallation()
    {
        writeIni("option",
                 "[option]\n"
                 "util=Zoe\ncheminbase=/d/s.mdb\ncheminbaseb=/d/t.mdb\ncheminimage=/p/f.jpg\n"
                 "pass=ancien\nmailcommercial=ventes@exemple.fr\nmailresponsable=chef@exemple.fr\n"
                 "optionimage=0\nnomfeuillepret=0\nnomfeuilleretour=0\nnomfeuillelocation=0\n"
                 "nomfeuillevente=0\naffichepret=0\nafficheretour=0\nafficheappels=0\n"
                 "nomappels=0\nnomlocation=0\nnomvente=0\nstatus=0\n");
        // The active sheet is kept in its own application file, section pgcours, apart from
        // option.ini.
        writeIni("pageencours", "[pgcours]\npage=3\n");
        QCOMPARE(settings::userName(), QStringLiteral("Zoe"));
        QCOMPARE(settings::servicePath(), QStringLiteral("/d/s.mdb"));
        QCOMPARE(settings::tradePath(), QStringLiteral("/d/t.mdb"));
        // The stored path wins over the given default; absentValues shows the default when the key
        // is missing.
        QCOMPARE(settings::picturePath(QStringLiteral("défaut")), QStringLiteral("/p/f.jpg"));
        QCOMPARE(settings::storedPassword(), QStringLiteral("ancien"));
        QCOMPARE(settings::commercialAddress(), QStringLiteral("ventes@exemple.fr"));
        QCOMPARE(settings::managerAddress(), QStringLiteral("chef@exemple.fr"));
        QCOMPARE(settings::activeSheet(false), std::optional<int>(3));
        // All twelve display keys in the file above are stored as 0, so each must read Off even
        // with default 1. That shows the stored value, not the default, was used.
        QCOMPARE(int(settings::displayFlags().size()), 12);
        for (settings::DisplayFlag f : settings::displayFlags())
            QVERIFY2(settings::readFlag(f, 1) == Flag::Off, qPrintable(settings::key(f)));
    }

    // Each flag written alone lands under its own key only.
    void eachFlagHasItsOwnKey()
    {
        for (settings::DisplayFlag f : settings::displayFlags()) {
            test::clearSettings();
            // After clearing, only f is stored. Every other flag is absent and reads On from its
            // default 1, so exactly one flag reads Off.
            settings::storeFlag(f, false);
            for (settings::DisplayFlag g : settings::displayFlags())
                QCOMPARE(settings::readFlag(g, 1) == Flag::Off, g == f);
        }
    }

    void absentValues()
    {
        QCOMPARE(settings::userName(), QString());
        QCOMPARE(settings::servicePath(), QString());
        QCOMPARE(settings::picturePath(QStringLiteral("défaut")), QStringLiteral("défaut"));
        QCOMPARE(settings::storedPassword(), QString());
        QCOMPARE(settings::commercialAddress(), QString());
        // With true, an absent page reads as sheet 0; with false, it reads as no value.
        QCOMPARE(settings::activeSheet(true), std::optional<int>(0));
        QCOMPARE(settings::activeSheet(false), std::optional<int>());
    }

    void activeSheetAsStored_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("number");   // -100: no number
        QTest::newRow("digit") << "4" << 4;
        QTest::newRow("blanks around") << " 2 " << 2;
        // Values past the sheets, or negative ones, come back as stored; activeSheet does not
        // check them against any sheet count.
        QTest::newRow("outside the sheets") << "9" << 9;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("not a number") << "x" << -100;
        QTest::newRow("empty") << "" << -100;
    }
    void activeSheetAsStored()
    {
        QFETCH(QString, stored);
        QFETCH(int, number);
        // Writes straight through QSettings, bypassing the typed settings, so the test controls
        // the exact stored text.
        QSettings(test::configFolder() + "/OrvanePro/pageencours.ini", QSettings::IniFormat)
            .setValue("pgcours/page", stored);
        const std::optional<int> read = settings::activeSheet(true);
        // Whether a value came back must match whether the row expects a number.
        QCOMPARE(read.has_value(), number != -100);
        if (read)
            QCOMPARE(*read, number);
    }
};

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
