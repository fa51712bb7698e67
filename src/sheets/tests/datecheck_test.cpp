#include "sheets/datecheck.h"
#include "sheets/sheetfacts.h"

#include <QTest>

using namespace orvane;

// The date check of every sheet, read in a French locale. The texts are
// given in the order of the sheet's date boxes:
//   return: date accord, date de réception, date de retour client
//   loan:   date d'accord, date d'envoi, date retour matériel HS
//   calls:  date d'appel, date de résolution
//   rental: Text7 (retour du matériel), Text8 (du), Text9 (au)
//   sale:   Text9 (début), Text10 (fin)
class DateCheckTest : public QObject {
    Q_OBJECT
private slots:
    void pairs_data();
    void pairs();
};

void DateCheckTest::pairs_data()
{
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("inOrder");

    const int R = sheet::Return, L = sheet::Loan, C = sheet::Calls, T = sheet::Rental, S = sheet::Sale;
    auto row = [](const char *name, int s, QStringList t, bool ok) {
        while (t.size() < 3)
            t << QString();
        QTest::newRow(name) << s << t << ok;
    };

    // Loan: agreement before sending and before the faulty return.
    row("loan sent before agreement", L, {"12/05/2001", "10/05/2001", ""}, false);
    row("loan same day", L, {"12/05/2001", "12/05/2001", ""}, true);
    row("loan ends empty", L, {"12/05/2001", "", ""}, true);
    row("loan second pair fails", L, {"12/05/2001", "13/05/2001", "11/05/2001"}, false);
    row("loan empty start", L, {"", "01/01/2000", "01/01/1999"}, true);
    row("loan typed two ways", L, {"12/5/01", "12/05/2001", "12.05.2001"}, true);
    row("loan day first, not text order", L, {"15/01/2002", "02/03/2002", ""}, true);
    row("loan two-digit years across 2000", L, {"31/12/99", "01/01/00", ""}, true);
    row("loan month name", L, {"12 mai 2001", "11/05/2001", ""}, false);
    row("loan en cours as end", L, {"12/05/2001", "en cours", ""}, true);
    row("loan en cours as start", L, {"en cours", "12/05/2001", ""}, false);
    row("loan en cours as start, open end", L, {"en cours", "", ""}, false);

    // Return: agreement before reception, reception before return to client.
    row("return all empty", R, {"", "", ""}, true);
    row("return returned but not received", R, {"", "", "12/05/2001"}, false);
    row("return in order", R, {"10/05/2001", "12/05/2001", "20/05/2001"}, true);
    row("return back before received", R, {"10/05/2001", "12/05/2001", "11/05/2001"}, false);
    row("return received before agreement", R, {"13/05/2001", "12/05/2001", ""}, false);
    row("return en cours as end", R, {"10/05/2001", "12/05/2001", "en cours"}, true);

    // Calls: call before resolution.
    row("calls solved before the call", C, {"12/05/2001", "11/05/2001"}, false);
    row("calls not solved yet", C, {"12/05/2001", ""}, true);
    row("calls no call date", C, {"", "11/05/2001"}, true);
    row("calls same day", C, {"12/05/2001", "12/05/2001"}, true);

    // Rental: "Du" before the return and before "Au"; all three open-ended.
    row("rental all empty", T, {"", "", ""}, true);
    row("rental returned without start", T, {"30/05/2001", "", ""}, false);
    row("rental end without start", T, {"", "", "31/05/2001"}, false);
    row("rental period open", T, {"", "01/05/2001", ""}, true);
    row("rental in order", T, {"30/05/2001", "01/05/2001", "31/05/2001"}, true);
    row("rental returned before start", T, {"30/04/2001", "01/05/2001", ""}, false);
    row("rental end before start", T, {"", "10/05/2001", "09/05/2001"}, false);

    // Sale: contract start before its end.
    row("sale end before start", S, {"01/06/2002", "31/05/2002"}, false);
    row("sale open end", S, {"01/06/2002", ""}, true);
    row("sale both empty", S, {"", ""}, true);
    row("sale one year", S, {"1/6/02", "31/05/2003"}, true);
    row("sale en cours as start", S, {"en cours", ""}, false);
}

void DateCheckTest::pairs()
{
    QFETCH(int, sheet);
    QFETCH(QStringList, texts);
    QFETCH(bool, inOrder);

    const SheetFacts &facts = *sheetFacts(sheet);
    auto textOf = [&](const QString &box) {
        for (int i = 0; i < 3; ++i) {
            if (facts.dateBoxes[i].box && box == QLatin1String(facts.dateBoxes[i].box))
                return texts[i];
        }
        QTest::qFail("asked for a box that is not a date box", __FILE__, __LINE__);
        return QString();
    };
    QCOMPARE(datesInOrder(facts, textOf, QLocale(QLocale::French, QLocale::France)), inOrder);
}

QTEST_GUILESS_MAIN(DateCheckTest)
#include "datecheck_test.moc"
