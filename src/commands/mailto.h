#pragma once

#include <QString>
#include <QUrl>

namespace orvane {

// Builds a mailto: address (RFC 6068) that opens a new message to
// `recipient` with the given subject and body. Every character of the
// subject and the body other than letters, digits and "-._~" is
// percent-encoded from its UTF-8 bytes, so blanks, accents, line breaks,
// "&", "+", "=", "#", "%" and double quotes arrive in the mail program exactly
// as given. Line breaks in the body (CR, LF or CRLF) are sent as CRLF, as
// the standard asks. The recipient keeps its "@" and the "," between several
// addresses; anything else outside the unreserved characters is encoded too.
QUrl mailtoUrl(const QString &recipient, const QString &subject, const QString &body);

// The longest address, encoded, handed to the desktop. Longer ones do not
// survive the way to the mail program (command lines and the programs
// themselves have limits), so the e-mail command refuses them.
inline constexpr int kMaxMailtoLength = 32000;

} // namespace orvane
