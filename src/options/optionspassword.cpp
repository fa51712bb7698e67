/*
 * Derives and checks options-password digests with OpenSSL's PBKDF2-HMAC-SHA256. digest() draws a
 * fresh random salt and writes the four-part text. parse() accepts only a text whose every part is
 * well formed, and matches() recomputes from its salt and count. A text that fails parsing but
 * begins with the scheme matches nothing; any other text is compared as clear text.
 */
#include "options/optionspassword.h"

#include "settings/settings.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace orvane {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
// Bounds a stored count so that a tampered value cannot stall the window.
constexpr int kMaxIterations = 10000000;
const char kScheme[] = "pbkdf2-sha256";

QByteArray pbkdf2(const QString &plain, const QByteArray &salt, int iterations)
{
    const QByteArray pass = plain.toUtf8();
    QByteArray out(kDigestBytes, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(pass.constData(), pass.size(),
                                     reinterpret_cast<const unsigned char *>(salt.constData()),
                                     salt.size(), iterations, EVP_sha256(), out.size(),
                                     reinterpret_cast<unsigned char *>(out.data()));
    // OpenSSL returns 1 on success. On failure an empty array comes back, which digest() treats as
    // failure and matches() as a size mismatch.
    return ok == 1 ? out : QByteArray();
}

struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray digest;
};

bool parse(const QString &stored, Parsed *p)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String(kScheme))
        return false;
    bool ok = false;
    const int n = parts[1].toInt(&ok);
    // Comparing with the re-printed number rejects text that toInt accepts but that is not
    // canonical, for example "007", which parses to 7 but prints as "7".
    if (!ok || n < 1 || n > kMaxIterations || parts[1] != QString::number(n))
        return false;
    const auto opts = QByteArray::AbortOnBase64DecodingErrors;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), opts);
    const auto dig = QByteArray::fromBase64Encoding(parts[3].toLatin1(), opts);
    // The salt must decode to at least 8 bytes and the digest to exactly 32, so a wrong-length
    // digest is refused before any comparison.
    if (!salt || !dig || salt.decoded.size() < 8 || dig.decoded.size() != kDigestBytes)
        return false;
    p->iterations = n;
    p->salt = salt.decoded;
    p->digest = dig.decoded;
    return true;
}

} // namespace

QString OptionsPassword::current()
{
    const QString stored = settings::storedPassword();
    return stored.isEmpty() ? defaultPassword() : stored;
}

QString OptionsPassword::digest(const QString &plain, int iterations)
{
    if (iterations < 1 || iterations > kMaxIterations)
        return QString();
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), salt.size()) != 1)
        return QString();
    const QByteArray d = pbkdf2(plain, salt, iterations);
    if (d.isEmpty())
        return QString();
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kScheme), QString::number(iterations),
             QString::fromLatin1(salt.toBase64()), QString::fromLatin1(d.toBase64()));
}

bool OptionsPassword::isDigest(const QString &stored)
{
    Parsed p;
    return parse(stored, &p);
}

bool OptionsPassword::matches(const QString &typed, const QString &stored)
{
    Parsed p;
    if (parse(stored, &p)) {
        const QByteArray d = pbkdf2(typed, p.salt, p.iterations);
        // CRYPTO_memcmp takes the same time wherever the bytes differ; the size check first keeps
        // it from reading past the shorter array.
        return d.size() == p.digest.size()
               && CRYPTO_memcmp(d.constData(), p.digest.constData(), d.size()) == 0;
    }
    if (stored.startsWith(QLatin1String(kScheme) + QLatin1Char('$')))
        return false; // a damaged digest is no clear-text password
    return typed == stored;
}

} // namespace orvane
