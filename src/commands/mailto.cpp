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
    text += QUrl::toPercentEncoding(body);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

} // namespace orvane
