// The options password's digest: what matches, and what a damaged stored
// value does.
#include "options/optionspassword.h"

#include <QTest>

using orvane::OptionsPassword;

class OptionsPasswordTest : public QObject {
    Q_OBJECT
private slots:
    void matchesAgainstStoredValue_data();
    void matchesAgainstStoredValue();
    void damagedDigestsMatchNothing_data();
    void damagedDigestsMatchNothing();
    void newDigestsAreSaltedAndVerify();
};

// Digest of "vélkandor" (UTF-8) with salt "0123456789abcdef" and 1000 rounds,
// computed independently (Python's hashlib.pbkdf2_hmac).
static const char kKnown[] =
    "pbkdf2-sha256$1000$MDEyMzQ1Njc4OWFiY2RlZg==$PT+WKgyEZgY7sfCst1t5BKpQ53w2c1crFmm0nP65b2Q=";

// Each row pairs a typed text with a stored value: either a string in the pbkdf2-sha256 format or
// plain text kept from before digests.
void OptionsPasswordTest::matchesAgainstStoredValue_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("match");

    // Accents and case count: the unaccented or uppercase form of the same word does not match the
    // digest.
    QTest::newRow("known digest, right password") << QStringLiteral("vélkandor") << kKnown << true;
    QTest::newRow("known digest, unaccented") << QStringLiteral("velkandor") << kKnown << false;
    QTest::newRow("known digest, other case") << QStringLiteral("VÉLKANDOR") << kKnown << false;
    QTest::newRow("known digest, empty") << QString() << kKnown << false;
    // Typing the stored digest string itself must not be taken as the password.
    QTest::newRow("known digest, the digest itself") << kKnown << kKnown << false;
    // A stored value that is not a digest is compared as plain text, and exactly: case and a
    // trailing blank both make it fail.
    QTest::newRow("default in clear") << QStringLiteral("velkandor") << QStringLiteral("velkandor")
                                      << true;
    QTest::newRow("default, other case") << QStringLiteral("Velkandor")
                                         << QStringLiteral("velkandor") << false;
    QTest::newRow("default, trailing blank") << QStringLiteral("velkandor ")
                                             << QStringLiteral("velkandor") << false;
    QTest::newRow("legacy clear text") << QStringLiteral("secret") << QStringLiteral("secret")
                                       << true;
}

void OptionsPasswordTest::matchesAgainstStoredValue()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, match);
    QCOMPARE(OptionsPassword::matches(typed, stored), match);
}

// Each row damages a single part of an otherwise valid digest string: the round count, the salt,
// the digest's length, or the number of parts separated by "$".
void OptionsPasswordTest::damagedDigestsMatchNothing_data()
{
    QTest::addColumn<QString>("stored");
    const QString salt = QStringLiteral("MDEyMzQ1Njc4OWFiY2RlZg==");
    const QString dig = QStringLiteral("PT+WKgyEZgY7sfCst1t5BKpQ53w2c1crFmm0nP65b2Q=");
    auto make = [](const QString &a, const QString &b, const QString &c) {
        return QStringLiteral("pbkdf2-sha256$%1$%2$%3").arg(a, b, c);
    };
    QTest::newRow("zero rounds") << make("0", salt, dig);
    QTest::newRow("negative rounds") << make("-5", salt, dig);
    QTest::newRow("rounds not a number") << make("1e3", salt, dig);
    // A round count above the accepted upper bound is refused rather than computed.
    QTest::newRow("rounds beyond the bound") << make("2000000000", salt, dig);
    QTest::newRow("salt not base64") << make("1000", "not*base64", dig);
    // A salt that decodes correctly but is shorter than required is refused.
    QTest::newRow("salt too short") << make("1000", "c2FsdA==", dig);
    QTest::newRow("digest truncated") << make("1000", salt, dig.left(20));
    QTest::newRow("missing part") << QStringLiteral("pbkdf2-sha256$1000$") + salt;
    QTest::newRow("extra part") << make("1000", salt, dig) + QStringLiteral("$x");
}

void OptionsPasswordTest::damagedDigestsMatchNothing()
{
    QFETCH(QString, stored);
    // A damaged value is not taken for a digest, and it does not fall back to a plain-text
    // comparison either: neither the right password nor the value itself matches it.
    QVERIFY(!OptionsPassword::isDigest(stored));
    QVERIFY(!OptionsPassword::matches(QStringLiteral("vélkandor"), stored));
    QVERIFY(!OptionsPassword::matches(stored, stored));
}

void OptionsPasswordTest::newDigestsAreSaltedAndVerify()
{
    // An explicit count of 1000 rounds keeps these two digests quick to compute.
    const QString a = OptionsPassword::digest(QStringLiteral("nouveau"), 1000);
    const QString b = OptionsPassword::digest(QStringLiteral("nouveau"), 1000);
    QVERIFY(OptionsPassword::isDigest(a));
    // The same password and the same rounds give different strings, because each call draws a new
    // salt.
    QVERIFY(a != b); // a fresh salt each time
    QVERIFY(!a.contains(QStringLiteral("nouveau")));
    QVERIFY(OptionsPassword::matches(QStringLiteral("nouveau"), a));
    QVERIFY(OptionsPassword::matches(QStringLiteral("nouveau"), b));
    QVERIFY(!OptionsPassword::matches(QStringLiteral("nouveaU"), a));

    // The default count is the one written into new digests.
    const QString full = OptionsPassword::digest(QStringLiteral("x"));
    // The round count is written into the digest's second field. matches() accepts both the
    // 1000-round digests above and this one, so it reads the count from the string.
    QVERIFY(full.startsWith(
        QStringLiteral("pbkdf2-sha256$%1$").arg(OptionsPassword::kIterations)));
    QVERIFY(OptionsPassword::matches(QStringLiteral("x"), full));
}

QTEST_GUILESS_MAIN(OptionsPasswordTest)
#include "optionspassword_test.moc"
