// The mailto: address: what a mail program decodes from it is exactly the
// recipient, subject and body that went in.
#include "commands/mailto.h"

#include <QTest>

using orvane::mailtoUrl;

namespace {

// Splits a mailto: address the way a mail program reads it (RFC 6068):
// recipient before "?", then "&"-separated name=value pairs, each
// percent-decoded as UTF-8 after the split.
struct Decoded {
    QString scheme, to, subject, body;
    int fields = 0;
};

Decoded decode(const QUrl &url)
{
    Decoded d;
    const QByteArray enc = url.toEncoded();
    const int colon = enc.indexOf(':');
    d.scheme = QString::fromLatin1(enc.left(colon));
    QByteArray rest = enc.mid(colon + 1);
    const int q = rest.indexOf('?');
    d.to = QUrl::fromPercentEncoding(rest.left(q));
    for (const QByteArray &pair : rest.mid(q + 1).split('&')) {
        ++d.fields;
        const int eq = pair.indexOf('=');
        const QByteArray name = pair.left(eq).toLower();
        const QString value = QUrl::fromPercentEncoding(pair.mid(eq + 1));
        if (name == "subject")
            d.subject = value;
        else if (name == "body")
            d.body = value;
    }
    return d;
}

} // namespace

class MailtoTest : public QObject {
    Q_OBJECT
private slots:
    void survivesDecoding_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("received"); // when it differs from body
        QTest::newRow("loan sheet") << "commercial@orvane.fr" << QStringLiteral("Prêt de matériel")
                                    << QStringLiteral("Dupont  ,  12  ,  03/12/2001  ,  écran HS")
                                    << QString();
        QTest::newRow("empty boxes keep separators")
            << "commercial" << QStringLiteral("Prêt de matériel")
            << QStringLiteral("  ,    ,    ,  ") << QString();
        QTest::newRow("ampersand, equals, plus")
            << "a@b.fr" << QStringLiteral("Vente & reprise")
            << QStringLiteral("Durand & Fils  ,  a=b  ,  1+1  ,  tel +33 1 23") << QString();
        QTest::newRow("line breaks in a box")
            << "a@b.fr" << QStringLiteral("Gestion des appels")
            << QStringLiteral("ligne 1\r\nligne 2\nligne 3\r")
            << QStringLiteral("ligne 1\r\nligne 2\r\nligne 3\r\n");
        QTest::newRow("quotes, hash, percent, question mark")
            << "a@b.fr" << QStringLiteral("\"Retour\" de matériel")
            << QStringLiteral("100% \"HS\" #12 ? ; / : @") << QString();
        QTest::newRow("characters beyond Latin-1")
            << "a@b.fr" << QStringLiteral("Œuvre €") << QStringLiteral("naïve façon 日本")
            << QString();
        QTest::newRow("two recipients") << "a@b.fr,c@d.fr" << QStringLiteral("s")
                                        << QStringLiteral("b") << QString();
    }

    void survivesDecoding()
    {
        QFETCH(QString, to);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, received);
        if (received.isNull())
            received = body;
        const QUrl url = mailtoUrl(to, subject, body);
        QVERIFY2(url.isValid(), qPrintable(url.errorString()));
        const Decoded d = decode(url);
        QCOMPARE(d.scheme, QStringLiteral("mailto"));
        QCOMPARE(d.to, to);
        QCOMPARE(d.fields, 2); // nothing in the texts split the fields
        QCOMPARE(d.subject, subject);
        QCOMPARE(d.body, received);
        // What leaves the application is plain ASCII with no blank or break.
        const QByteArray enc = url.toEncoded();
        for (char c : enc)
            QVERIFY2(c > 0x20 && c < 0x7f, enc.constData());
    }
};

QTEST_GUILESS_MAIN(MailtoTest)
#include "mailto_test.moc"
