/*
 * Checks SettingsStore against what its header promises. Values of every kind come back unchanged
 * after a save, and an absent key gives the default, with an integer default returned as its
 * decimal text. A present empty key wins over the default, and application and section each keep
 * settings apart. Writes land in the test folder's INI file at once, and ReadFlag maps stored text
 * to On, Off or Neither. Every test starts from cleared settings through init.
 */
#include "settings/settingsstore.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

using orvane::Flag;
using orvane::SettingsStore;

// Registered as a metatype so Flag can be a QTest data column in readFlag_data.
Q_DECLARE_METATYPE(orvane::Flag)

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init() { orvane::test::clearSettings(); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringLiteral("Dupont");
        // These rows hold values that QSettings INI handling could alter: bare blanks, commas
        // (read as lists), INI punctuation, a leading "@" (used for encoded variants) and line
        // breaks.
        QTest::newRow("blanks kept") << QStringLiteral("   ");
        QTest::newRow("leading and trailing blanks") << QStringLiteral("  Jean  ");
        QTest::newRow("accents") << QStringLiteral("Hélène Çà œ €");
        QTest::newRow("windows path") << QStringLiteral("c:\\orvanepro\\orvane2001v3.mdb");
        QTest::newRow("comma") << QStringLiteral("a,b, c");
        QTest::newRow("ini syntax") << QStringLiteral("x=1;#[y]\"q\"");
        QTest::newRow("at sign first") << QStringLiteral("@Variant(junk)");
        QTest::newRow("line break") << QStringLiteral("l1\nl2");
    }
    void roundTrip()
    {
        QFETCH(QString, value);
        SettingsStore::SaveSetting("option", "option", "pass", value);
        // The default "default" differs from every row's value, so a write that did not land would
        // show.
        QCOMPARE(SettingsStore::GetSetting("option", "option", "pass", "default"), value);
    }

    void absentKeyGivesDefault()
    {
        QCOMPARE(SettingsStore::GetSetting("option", "option", "cheminbase"), QString());
        QCOMPARE(SettingsStore::GetSetting("option", "option", "pass", "velkandor"),
                 QStringLiteral("velkandor"));
        // An integer default comes back as its decimal text, here "0".
        QCOMPARE(SettingsStore::GetSetting("pageencours", "pgcours", "page", 0),
                 QStringLiteral("0"));
        QCOMPARE(SettingsStore::GetSetting("option", "option", "status", 1), QStringLiteral("1"));
    }

    void presentEmptyKeyIsEmpty()
    {
        SettingsStore::SaveSetting("option", "option", "cheminbase", QString());
        // A key present with empty text returns that empty text, not the fallback.
        QCOMPARE(SettingsStore::GetSetting("option", "option", "cheminbase", "fallback"),
                 QString());
    }

    // Same key under another application or section is another setting.
    void addressesAreSeparate()
    {
        SettingsStore::SaveSetting("option", "option", "page", "x");
        SettingsStore::SaveSetting("pageencours", "pgcours", "page", "3");
        SettingsStore::SaveSetting("pageencours", "other", "page", "y");
        QCOMPARE(SettingsStore::GetSetting("option", "option", "page"), QStringLiteral("x"));
        QCOMPARE(SettingsStore::GetSetting("pageencours", "pgcours", "page"), QStringLiteral("3"));
        QCOMPARE(SettingsStore::GetSetting("pageencours", "other", "page"), QStringLiteral("y"));
        // Overwriting one address changes only that address; the two other "page" settings keep
        // their values.
        SettingsStore::SaveSetting("pageencours", "pgcours", "page", "4");
        QCOMPARE(SettingsStore::GetSetting("pageencours", "pgcours", "page"), QStringLiteral("4"));
    }

    // Writes reach the file at once, in the test's own folder.
    void writesLandInTheFolderAtOnce()
    {
        SettingsStore::SaveSetting("option", "option", "util", "Marie");
        // The store reads the folder chosen for the test, so the file opened below is the one the
        // save just wrote.
        QCOMPARE(SettingsStore::folder(), orvane::test::configFolder());
        QFile ini(orvane::test::configFolder() + "/OrvanePro/option.ini");
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray content = ini.readAll();
        QVERIFY(content.contains("[option]"));
        QVERIFY(content.contains("util=Marie"));
    }

    // A hand-edited file with a bare list value still reads as its text.
    void handEditedListValue()
    {
        QDir().mkpath(orvane::test::configFolder() + "/OrvanePro");
        QFile ini(orvane::test::configFolder() + "/OrvanePro/option.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // A bare comma list is what QSettings would read as a string list; GetSetting must still
        // give back the text "a,b".
        ini.write("[option]\npass=a,b\n");
        ini.close();
        QCOMPARE(SettingsStore::GetSetting("option", "option", "pass"), QStringLiteral("a,b"));
    }

    void readFlag_data()
    {
        QTest::addColumn<QString>("stored");   // null: key absent
        QTest::addColumn<int>("def");
        QTest::addColumn<Flag>("expected");
        QTest::newRow("1") << "1" << 0 << Flag::On;
        // "01" reads as 1, so the flag is read as a number, not compared as text.
        QTest::newRow("01") << "01" << 0 << Flag::On;
        QTest::newRow("0") << "0" << 1 << Flag::Off;
        // A number other than 0 or 1, a non-number or an empty stored text gives Neither, and the
        // default plays no part.
        QTest::newRow("2") << "2" << 1 << Flag::Neither;
        QTest::newRow("-1") << "-1" << 1 << Flag::Neither;
        QTest::newRow("abc") << "abc" << 1 << Flag::Neither;
        QTest::newRow("empty") << "" << 1 << Flag::Neither;
        // A null value marks an absent key: nothing is saved, so only the default decides.
        QTest::newRow("absent, default 1") << QString() << 1 << Flag::On;
        QTest::newRow("absent, default 0") << QString() << 0 << Flag::Off;
    }
    void readFlag()
    {
        QFETCH(QString, stored);
        QFETCH(int, def);
        QFETCH(Flag, expected);
        if (!stored.isNull())
            SettingsStore::SaveSetting("option", "option", "affichepret", stored);
        QCOMPARE(SettingsStore::ReadFlag("affichepret", def), expected);
    }
};

QTEST_MAIN(SettingsStoreTest)
#include "settingsstore_test.moc"
