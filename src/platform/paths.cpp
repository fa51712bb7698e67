#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace orvane {
namespace paths {

namespace {

// The folder holding the built-in pictures; anything else is a data file.
const char kPictureFolder[] = "orvane";

} // namespace

QString builtin(const QString &windowsPath)
{
#ifdef Q_OS_WIN
    return windowsPath;
#else
    // Only an absolute drive path made of plain names is mapped; anything
    // else (already a path of this platform, "..", empty names) is returned
    // untouched so that the mapping can never leave the data folder.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:\\\\"));
    if (!drive.match(windowsPath).hasMatch())
        return windowsPath;
    const QStringList parts = windowsPath.mid(3).split(QLatin1Char('\\'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")
            || part.contains(QLatin1Char('/')))
            return windowsPath;
    }
    const QString relative = parts.join(QLatin1Char('/'));
    if (parts.size() == 2 && parts.first().compare(QLatin1String(kPictureFolder),
                                                   Qt::CaseInsensitive) == 0) {
        // Pictures ship with the application in a system data folder; a copy
        // in the user's own data folder wins.
        const QString relativePicture = QLatin1String(kPictureFolder) + QLatin1Char('/')
            + parts.last();
        const QString found =
            QStandardPaths::locate(QStandardPaths::GenericDataLocation, relativePicture);
        if (!found.isEmpty())
            return found;
        if (QCoreApplication::instance()) {
            const QString beside = QCoreApplication::applicationDirPath()
                + QStringLiteral("/../share/") + relativePicture;
            if (QFileInfo::exists(beside))
                return QDir::cleanPath(beside);
        }
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QLatin1Char('/') + relativePicture;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QLatin1Char('/') + relative;
#endif
}

QString serviceDatabase()
{
    return builtin(QStringLiteral("c:\\orvanepro\\orvane2001v3.mdb"));
}

QString tradeDatabase()
{
    return builtin(QStringLiteral("c:\\orvanepro\\orvane2001v3b.mdb"));
}

QString pictureOk()
{
    return builtin(QStringLiteral("c:\\orvane\\orvane.jpeg"));
}

QString pictureChooser()
{
    return builtin(QStringLiteral("c:\\orvane\\orvane2.jpg"));
}

} // namespace paths
} // namespace orvane
