// orvane-mkdb: creates the service and trade databases of Orvane PRO.
//
//   orvane-mkdb [--demo | --rows N] [--force | --keep-existing]
//               [--service FILE] [--trade FILE]
//
// Without --service / --trade the files go to the application's default
// paths. An existing file is never replaced unless --force is given;
// --keep-existing leaves existing files alone and creates the missing ones.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include "jet/error.h"
#include "mkdb.h"
#include "platform/paths.h"

using namespace orvane;

// Validates every option before touching the disk and returns 2 on any usage error, 1 when a file
// is refused or cannot be made, and 0 otherwise. The service file is handled before the trade
// file, so a failure on the trade file returns 1 after the service file has already been written.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane-mkdb"));
    QTextStream err(stderr);
    QTextStream out(stdout);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Crée les bases de données d'Orvane PRO (base service et base commerce)."));
    parser.addHelpOption();
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Remplit les tables avec quelques dizaines de fiches d'exemple."));
    const QCommandLineOption rows(QStringLiteral("rows"),
                                  QStringLiteral("Remplit chaque table avec N fiches générées (gros fichiers de test)."),
                                  QStringLiteral("N"));
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("Remplace les fichiers existants."));
    const QCommandLineOption keep(QStringLiteral("keep-existing"),
                                  QStringLiteral("Laisse les fichiers existants et crée seulement ceux qui manquent."));
    const QCommandLineOption service(QStringLiteral("service"),
                                     QStringLiteral("Chemin de la base service (par défaut : %1).")
                                         .arg(paths::serviceDatabase()),
                                     QStringLiteral("fichier"));
    const QCommandLineOption trade(QStringLiteral("trade"),
                                   QStringLiteral("Chemin de la base commerce (par défaut : %1).")
                                       .arg(paths::tradeDatabase()),
                                   QStringLiteral("fichier"));
    parser.addOptions({demo, rows, force, keep, service, trade});
    // process() handles --help and any parse error by itself and ends the program there, so the
    // checks below only ever see known options.
    parser.process(app);

    // A stray word such as "en-trop" is a usage error like the others and gets the same code 2.
    if (!parser.positionalArguments().isEmpty()) {
        err << "orvane-mkdb : argument inattendu « " << parser.positionalArguments().first() << " »\n";
        return 2;
    }
    mkdb::Options options;
    options.demo = parser.isSet(demo);
    options.overwrite = parser.isSet(force);
    if (parser.isSet(rows)) {
        bool ok = false;
        // toInt clears `ok` on text such as "dix", and the range check then rejects "0", negatives
        // and anything above a million.
        options.rows = parser.value(rows).toInt(&ok);
        if (!ok || options.rows < 1 || options.rows > 1000000) {
            err << "orvane-mkdb : --rows attend un nombre de 1 à 1000000\n";
            return 2;
        }
    }
    // The two flags ask for opposite handling of an existing file, so giving both is refused
    // before any path is looked at.
    if (options.overwrite && parser.isSet(keep)) {
        err << "orvane-mkdb : --force et --keep-existing s'excluent\n";
        return 2;
    }

    struct Target {
        DatabaseId id;
        QString path;
        const char *label;
    };
    // Each path falls back to its application default on its own, so one database can be moved
    // while the other stays in its default place.
    const Target targets[] = {
        {DatabaseId::Service, parser.isSet(service) ? parser.value(service) : paths::serviceDatabase(), "base service"},
        {DatabaseId::Trade, parser.isSet(trade) ? parser.value(trade) : paths::tradeDatabase(), "base commerce"},
    };
    // Both paths are made absolute first, so "a.mdb" and "./a.mdb" given from the same folder are
    // caught as the same file.
    if (QFileInfo(targets[0].path).absoluteFilePath() == QFileInfo(targets[1].path).absoluteFilePath()) {
        err << "orvane-mkdb : les deux bases ne peuvent pas avoir le même chemin\n";
        return 2;
    }
    // Refuse before writing anything, so that a refusal leaves both files as they were.
    if (!options.overwrite && !parser.isSet(keep)) {
        // Every existing file is reported before returning, not only the first one found.
        bool refused = false;
        for (const Target &t : targets)
            if (QFileInfo::exists(t.path)) {
                err << "orvane-mkdb : " << t.path << " existe déjà (--force pour le remplacer)\n";
                refused = true;
            }
        if (refused) return 1;
    }

    for (const Target &t : targets) {
        // Reached only with --keep-existing or --force. With --force the file is not skipped here
        // and options.overwrite lets createDatabase replace it.
        if (parser.isSet(keep) && QFileInfo::exists(t.path)) {
            out << t.label << " : " << t.path << " existe déjà, inchangée\n";
            continue;
        }
        // The default folder may not exist yet on a fresh machine; mkpath also succeeds when the
        // folder is already there.
        if (!QDir().mkpath(QFileInfo(t.path).absolutePath())) {
            err << "orvane-mkdb : impossible de créer le dossier de " << t.path << "\n";
            return 1;
        }
        try {
            mkdb::createDatabase(t.id, t.path, options);
        } catch (const jet::Error &e) {
            // The jet error text is decoded as UTF-8 so accented messages print correctly.
            err << "orvane-mkdb : " << t.path << " : " << QString::fromUtf8(e.what()) << "\n";
            return 1;
        }
        out << t.label << " : " << t.path << " créée\n";
    }
    return 0;
}
