/*
 * Checks dateKey, which turns a date typed in a box into an eight-digit year, month, day key, read
 * in the order the given locale writes dates. keys_data lists one row per case: a locale name, the
 * typed text and the key expected. keys builds a QLocale from that name and compares the result
 * with the key exactly. A text that does not name a real calendar day is expected back unchanged,
 * blanks included, rather than as a key or an empty string.
 */
#include "sheets/datekey.h"

#include <QTest>

using orvane::dateKey;

class DateKeyTest : public QObject {
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
};

void DateKeyTest::keys_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");

    // Locales are given by name; keys() builds the QLocale from the name, so "C" is the plain C
    // locale.
    const QString fr = QStringLiteral("fr_FR");
    const QString c = QStringLiteral("C");
    const QString us = QStringLiteral("en_US");
    const QString de = QStringLiteral("de_DE");
    const QString ja = QStringLiteral("ja_JP");

    // Day first in French, whatever the separator and the number of digits.
    QTest::newRow("fr slash") << fr << "12/05/2001" << "20010512";
    // One-digit month and two-digit year: 12, 5, 01 gives day 12, May, and 2001 by the two-digit
    // rule below.
    QTest::newRow("fr short forms") << fr << "12/5/01" << "20010512";
    QTest::newRow("fr one digit day and month") << fr << "1/2/2001" << "20010201";
    QTest::newRow("fr dash") << fr << "12-05-2001" << "20010512";
    QTest::newRow("fr dot") << fr << "12.05.2001" << "20010512";
    QTest::newRow("fr blank") << fr << "12 05 2001" << "20010512";
    QTest::newRow("fr surrounding blanks") << fr << "  12/05/2001 " << "20010512";
    // Two-digit years: 00-29 in this century, 30-99 in the last.
    QTest::newRow("year 00") << fr << "01/01/00" << "20000101";
    QTest::newRow("year 29") << fr << "31/12/29" << "20291231";
    QTest::newRow("year 30") << fr << "01/01/30" << "19300101";
    QTest::newRow("year 99") << fr << "31/12/99" << "19991231";
    // French month names, with or without accents and abbreviated.
    QTest::newRow("month name") << fr << "12 mai 2001" << "20010512";
    QTest::newRow("month name capital") << fr << "3 Février 1998" << "19980203";
    QTest::newRow("month without accent") << fr << "15 aout 2003" << "20030815";
    QTest::newRow("month abbreviated") << fr << "3 févr. 98" << "19980203";
    QTest::newRow("month dec") << fr << "25-déc-2010" << "20101225";
    // A four-digit year written first reads year, month, day everywhere.
    QTest::newRow("iso") << fr << "2001-05-12" << "20010512";
    QTest::newRow("iso in us") << us << "2001-05-12" << "20010512";
    // "C" says nothing: the application reads the day first.
    QTest::newRow("C day first") << c << "12/05/2001" << "20010512";
    QTest::newRow("C month name") << c << "1 janvier 2002" << "20020101";
    // Other locales keep their own order.
    QTest::newRow("us month first") << us << "05/12/2001" << "20010512";
    QTest::newRow("us month name") << us << "12 May 2001" << "20010512";
    QTest::newRow("de day first") << de << "12.5.2001" << "20010512";
    // ja_JP writes the year first: 01 becomes 2001 by the two-digit rule, then month 05 and day
    // 12.
    QTest::newRow("ja year first") << ja << "01/05/12" << "20010512";
    // Empty stays empty; anything that is not a real day keeps its text.
    QTest::newRow("empty") << fr << "" << "";
    QTest::newRow("blanks only") << fr << "   " << "   ";
    QTest::newRow("free text") << fr << "en cours" << "en cours";
    QTest::newRow("no such day") << fr << "31/02/2001" << "31/02/2001";
    // Month 13 is not read day and month swapped in French; the text is kept whole.
    QTest::newRow("month 13") << fr << "12/13/2001" << "12/13/2001";
    QTest::newRow("two parts") << fr << "12/05" << "12/05";
    QTest::newRow("four parts") << fr << "12/05/2001/3" << "12/05/2001/3";
    QTest::newRow("three-digit year") << fr << "12/05/201" << "12/05/201";
    QTest::newRow("three-digit day") << fr << "012/05/2001" << "012/05/2001";
    QTest::newRow("unknown month") << fr << "12 mois 2001" << "12 mois 2001";
    QTest::newRow("trailing separator") << fr << "12/05/2001/" << "12/05/2001/";
    // 2000 is divisible by 400, so it has a 29 February.
    QTest::newRow("leap day") << fr << "29/02/2000" << "20000229";
    // 1900 is divisible by 100 but not by 400, so it has no 29 February and the text is kept.
    QTest::newRow("no leap day") << fr << "29/02/1900" << "29/02/1900";
}

void DateKeyTest::keys()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QCOMPARE(dateKey(text, QLocale(locale)), key);
}

QTEST_GUILESS_MAIN(DateKeyTest)
#include "datekey_test.moc"
