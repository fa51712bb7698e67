// "@": the message built for each sheet from the boxes as they show, its
// recipient, and when "Aucun email déclaré" shows instead.
#include "commands/mailcommand.h"

#include "fakedialogs.h"
#include "settings/settingsstore.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QUrlQuery>

using namespace orvane;

namespace {

// Marker row value meaning "store no page at all". Rows holding it skip the page setting, so the
// command sees the settings exactly as `init` cleared them.
const QString kAbsent = QStringLiteral("<absent>");

// A stand-in sheet holding the named boxes with the given texts; a name
// ending in "*" is a multi-line box.
QWidget *makeSheet(const QList<QPair<QString, QString>> &boxes)
{
    // The caller owns the returned sheet. Every box is parented to it, so deleting the sheet
    // deletes its boxes too.
    auto *sheet = new QWidget;
    for (const auto &[name, text] : boxes) {
        // A trailing "*" makes a multi-line box, and the star is chopped from the object name. For
        // example, "motifretour1*" gives a QPlainTextEdit named "motifretour1".
        if (name.endsWith(QLatin1Char('*'))) {
            auto *box = new QPlainTextEdit(text, sheet);
            box->setObjectName(name.chopped(1));
        } else {
            auto *box = new QLineEdit(text, sheet);
            box->setObjectName(name);
        }
    }
    return sheet;
}

// What a mail program reads from the address.
struct Message {
    // The three values a mail program takes from the address, each already percent-decoded.
    QString to, subject, body;
};

// Splits the encoded address by hand on "?", "&" and "=" and only then percent-decodes each piece.
// An encoded "&" inside the body therefore stays in the value: "mailto:x?subject=a&body=b%26c"
// gives to "x", subject "a", body "b&c".
Message read(const QUrl &url)
{
    Message m;
    const QByteArray enc = url.toEncoded();
    const QByteArray rest = enc.mid(enc.indexOf(':') + 1);
    const int q = rest.indexOf('?');
    m.to = QUrl::fromPercentEncoding(rest.left(q));
    for (const QByteArray &pair : rest.mid(q + 1).split('&')) {
        const int eq = pair.indexOf('=');
        const QString value = QUrl::fromPercentEncoding(pair.mid(eq + 1));
        // Names are lowered before comparing, so "Subject" or "BODY" are read too. Any other name
        // is ignored.
        if (pair.left(eq).toLower() == "subject")
            m.subject = value;
        else if (pair.left(eq).toLower() == "body")
            m.body = value;
    }
    return m;
}

} // namespace

class MailCommandTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every data row, so recipients or pages saved by one row never reach the next.
    void init() { test::clearSettings(); }

    void messageOfEachSheet_data()
    {
        // "number" is the sheet passed to messageFor. "to" is the recipient expected while no
        // recipient is stored, which is empty in every row.
        QTest::addColumn<int>("number");
        QTest::addColumn<QWidget *>("sheet");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");

        // The listed boxes are joined in a fixed order with "  ,  " (two blanks each side), and
        // the typed "\r\n" is kept as is. "numserieretourS" exists on the sheet but is not part of
        // the body.
        QTest::newRow("return")
            << 0
            << makeSheet({{"clientS1", "Fleurs & Cœurs"}, {"accordS1", "A-12"},
                          {"materielS1", "Monnayeur MN-3"}, {"dateaccordS1", "03/12/2001"},
                          {"motifretour1*", "ne rend plus\r\nla monnaie"}, {"numserieretourS", "x"}})
            << "" << QStringLiteral("Retour de matériel")
            << QStringLiteral("Fleurs & Cœurs  ,  A-12  ,  Monnayeur MN-3  ,  03/12/2001  ,  "
                              "ne rend plus\r\nla monnaie");
        // On this sheet the client and reason boxes are multi-line. The message is still built the
        // same way from their text.
        QTest::newRow("loan")
            << 1
            << makeSheet({{"clientS2*", "Dupont"}, {"numaccordS2", "12"},
                          {"dateaccordS2", "03/12/2001"}, {"motifS2*", QStringLiteral("écran HS")}})
            << "" << QStringLiteral("Prêt de matériel")
            << QStringLiteral("Dupont  ,  12  ,  03/12/2001  ,  écran HS");
        // Four empty boxes still give three separators, "  ,    ,    ,  ". No box is dropped
        // because it is empty.
        QTest::newRow("loan, empty boxes keep their separators")
            << 1
            << makeSheet({{"clientS2*", ""}, {"numaccordS2", ""}, {"dateaccordS2", ""},
                          {"motifS2*", ""}})
            << "" << QStringLiteral("Prêt de matériel")
            << QStringLiteral("  ,    ,    ,  ");
        // Commas, apostrophes, "+", quotes, "%", "=" and "#" in the texts must come back unchanged
        // through read(). Sheet 2 is the row whose recipient later differs.
        QTest::newRow("calls go to the person in charge")
            << 2
            << makeSheet({{"clientg", "L'Atelier du Son"}, {"adresseclientS", "2, rue A+B"},
                          {"villeclientappelS", "Lyon"}, {"telephoneappelS", "04 78 00"},
                          {"motifappelS*", "\"bip\" 100%"}, {"resolutionAp*", "a=b #3"}})
            << "" << QStringLiteral("Gestion des appels")
            << QStringLiteral("L'Atelier du Son  ,  2, rue A+B  ,  Lyon  ,  04 78 00  ,  "
                              "\"bip\" 100%  ,  a=b #3");
        // "Text3" holds "no" and is left out. The body takes clientloc, adresseloc, Text1, Text2,
        // Text4 and Text6 in that order.
        QTest::newRow("rental")
            << 3
            << makeSheet({{"clientloc", "a"}, {"adresseloc", "b"}, {"Text1", "c"},
                          {"Text2", "d"}, {"Text4", "e"}, {"Text6*", "f"}, {"Text3", "no"}})
            << "" << QStringLiteral("Location de matériel")
            << QStringLiteral("a  ,  b  ,  c  ,  d  ,  e  ,  f");
        // "Text5" is left out, while Text7 closes the body.
        QTest::newRow("sale")
            << 4
            << makeSheet({{"Text1", "a"}, {"Text2", "b"}, {"Text3", "c"}, {"Text4", "d"},
                          {"Text6", "e"}, {"Text7", "CT15-0104522"}, {"Text5", "no"}})
            << "" << QStringLiteral("Vente de matériel")
            << QStringLiteral("a  ,  b  ,  c  ,  d  ,  e  ,  CT15-0104522");
    }

    void messageOfEachSheet()
    {
        QFETCH(int, number);
        QFETCH(QWidget *, sheet);
        QFETCH(QString, to);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        // Takes ownership of the sheet made in the data function, so it is deleted even when a
        // QCOMPARE returns early.
        std::unique_ptr<QWidget> owner(sheet);

        const Message m = read(MailCommand::messageFor(number, sheet));
        QCOMPARE(m.to, to);
        QCOMPARE(m.subject, subject);
        QCOMPARE(m.body, body);

        // Stored recipients replace the defaults.
        SettingsStore::SaveSetting("option", "option", "mailcommercial", "ventes@exemple.fr");
        // With both recipients stored, sheet 2 goes to the "mailresponsable" value and every other
        // sheet to the "mailcommercial" value.
        SettingsStore::SaveSetting("option", "option", "mailresponsable", "chef@exemple.fr");
        QCOMPARE(read(MailCommand::messageFor(number, sheet)).to,
                 number == 2 ? QStringLiteral("chef@exemple.fr")
                             : QStringLiteral("ventes@exemple.fr"));
    }

    // The active-sheet number picks the sheet; the desktop's answer decides
    // between silence and "Aucun email déclaré".
    void sendPicksTheActiveSheet_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("desktopTakesIt");
        // -1 in "sheetAsked" means the sheet provider must not be called at all.
        QTest::addColumn<int>("sheetAsked");   // -1: none
        QTest::addColumn<bool>("failure");
        // With no page stored, the command acts on sheet 0 and succeeds silently.
        QTest::newRow("absent acts on the return sheet") << kAbsent << true << 0 << false;
        // Pages 0 to 4 each ask for exactly that sheet and hand one address to the desktop.
        for (int n = 0; n <= 4; ++n)
            QTest::addRow("sheet %d", n) << QString::number(n) << true << n << false;
        // Out-of-range and non-numeric pages ask for no sheet, hand over no address and show the
        // message.
        QTest::newRow("7") << "7" << true << -1 << true;
        QTest::newRow("9") << "9" << true << -1 << true;
        QTest::newRow("-1") << "-1" << true << -1 << true;
        QTest::newRow("not a number") << "x" << true << -1 << true;
        // The sheet is still asked for and the address handed over. Only the desktop's refusal
        // makes the message appear.
        QTest::newRow("no mail program") << "1" << false << 1 << true;
    }

    void sendPicksTheActiveSheet()
    {
        QFETCH(QString, page);
        QFETCH(bool, desktopTakesIt);
        QFETCH(int, sheetAsked);
        QFETCH(bool, failure);
        if (page != kAbsent)
            SettingsStore::SaveSetting("pageencours", "pgcours", "page", page);
        test::FakeDialogs dialogs;
        // Sets what the fake desktop answers when given the address.
        dialogs.setUrlResult(desktopTakesIt);
        QList<int> asked;
        QWidget sheet;
        // Records every sheet number asked for and returns the same empty widget whatever the
        // number.
        MailCommand mail([&](int n) { asked << n; return SheetHandle{&sheet, nullptr}; }, nullptr);
        mail.send();
        // A valid page asks once for its sheet; an invalid page never asks.
        QCOMPARE(asked, sheetAsked < 0 ? QList<int>{} : QList<int>{sheetAsked});
        QCOMPARE(dialogs.urls().size(), sheetAsked < 0 ? 0 : 1);
        QCOMPARE(dialogs.messages(),
                 failure ? QStringList{QStringLiteral("Aucun email déclaré")} : QStringList{});
        // On failure, the last dialog shown carries the application caption.
        if (failure)
            QCOMPARE(dialogs.shown().last().caption, QStringLiteral("Orvane-Pro"));
    }

    // A record too long for a mailto: address: a message that says so, no
    // address handed over, and none of the record's texts printed anywhere.
    void tooLongForAnAddress_data()
    {
        // 4000 characters still fit in an address and 40000 do not. The command's limit lies
        // somewhere between.
        QTest::addColumn<int>("length");    // of the reason box
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("long but fits") << 4000 << true;
        QTest::newRow("too long") << 40000 << false;
    }
    void tooLongForAnAddress()
    {
        QFETCH(int, length);
        QFETCH(bool, handedOver);
        SettingsStore::SaveSetting("pageencours", "pgcours", "page", "1");
        // A client text that must never reach the log, whatever the outcome.
        const QString secret = QStringLiteral("Client Confidentiel");
        std::unique_ptr<QWidget> sheet(makeSheet({{"clientS2*", secret}, {"numaccordS2", "12"},
                                                  {"dateaccordS2", "03/12/2001"},
                                                  {"motifS2*", QString(length, QLatin1Char('x'))}}));
        // Static because the handler is a captureless lambda turned into a function pointer, so it
        // cannot capture a local list. It is cleared because the static list outlives each row.
        static QStringList printed;
        printed.clear();
        // Captures log output only around send(). The previous handler is restored before any
        // QCOMPARE can return early, so QTest's own output is not swallowed.
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { printed << text; });
        test::FakeDialogs dialogs;
        // Page "1" is stored, and the provider returns the prepared loan-sheet boxes for any
        // number.
        MailCommand mail([&](int) { return SheetHandle{sheet.get(), nullptr}; }, nullptr);
        mail.send();
        qInstallMessageHandler(previous);

        QCOMPARE(dialogs.urls().size(), handedOver ? 1 : 0);
        QCOMPARE(dialogs.messages(),
                 handedOver ? QStringList{} : QStringList{MailCommand::tooLongMessage()});
        // The too-long message must differ from the no-mail message, so the two failures can be
        // told apart.
        QVERIFY(!MailCommand::tooLongMessage().contains(QStringLiteral("Aucun email")));
        // Each captured line is checked for the client text. On failure, the first 200 characters
        // of the line are printed.
        for (const QString &line : printed)
            QVERIFY2(!line.contains(secret), qPrintable(line.left(200)));
    }

    void sheetThatCannotBeHad()
    {
        test::FakeDialogs dialogs;
        // A provider that throws: send() must catch it, show the no-mail message and hand over no
        // address.
        MailCommand mail([](int) -> SheetHandle { throw std::runtime_error("no base"); }, nullptr);
        mail.send();
        QCOMPARE(dialogs.messages(), QStringList{QStringLiteral("Aucun email déclaré")});
        QVERIFY(dialogs.urls().isEmpty());
    }
};

// QTEST_MAIN builds a full application object, which the widgets in these tests need.
QTEST_MAIN(MailCommandTest)
#include "mailcommand_test.moc"
