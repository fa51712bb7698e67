#pragma once

#include <QString>

namespace orvane {

// The password that guards the options window.
//
// The password is never kept in clear: the settings key `pass` (application
// and section "option") holds a salted PBKDF2-HMAC-SHA256 digest in the form
//
//   pbkdf2-sha256$<iterations>$<salt, base64>$<digest, base64>
//
// With no `pass` stored, or an empty one, the password is the built-in
// default below: both windows read it through current(). A `pass`
// value that is not in that form is taken as a password stored in clear by an
// earlier installation: it still opens the options, and the password window
// replaces it by its digest on the first success.
class OptionsPassword {
public:
    // The password in force while no `pass` is stored. This is the one place
    // that names it.
    static QString defaultPassword() { return QStringLiteral("velkandor"); }

    // What stands for the password now: the stored `pass`, or the default
    // while it is absent or empty.
    static QString current();

    // Number of PBKDF2 rounds for new digests. Digests carry their own count,
    // so raising it later keeps older digests valid.
    static constexpr int kIterations = 600000;

    // Returns a new digest of `plain` with a fresh random salt. Returns an
    // empty text when the system cannot supply random bytes or the digest
    // fails; callers must then store nothing.
    static QString digest(const QString &plain, int iterations = kIterations);

    // True when `stored` is a digest in the form above (well formed, not
    // necessarily of any particular password).
    static bool isDigest(const QString &stored);

    // True when `typed` is the password that `stored` stands for: a digest is
    // recomputed with its own salt and count and compared in constant time;
    // any other text is compared with `typed` exactly (case-sensitive).
    // A malformed digest matches nothing.
    static bool matches(const QString &typed, const QString &stored);
};

} // namespace orvane
