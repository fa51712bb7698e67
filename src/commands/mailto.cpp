#include "commands/mailto.h"

#include <QByteArray>

namespace orvane {

QUrl mailtoUrl(const QString &recipient, const QString &subject, const QString &body)
{
    QByteArray text = "mailto:";
    text += QUrl::toPercentEncoding(recipient, "@,");
    text += "?subject=";
    text += QUrl::toPercentEncoding(subject);
    text += "&body=";
    // Line breaks travel as CRLF, whatever form the box gave them.
    QString lines = body;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    text += QUrl::toPercentEncoding(lines);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

} // namespace orvane
