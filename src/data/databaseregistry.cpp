#include "data/databaseregistry.h"

#include <QFileInfo>
#include <map>

namespace orvane {

namespace {

std::map<QString, std::weak_ptr<jet::Database>> &openFiles() {
    static std::map<QString, std::weak_ptr<jet::Database>> open;
    return open;
}

QString key(const QString &path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

DatabaseRegistry::Opener &installedOpener() {
    static DatabaseRegistry::Opener opener;
    return opener;
}

}  // namespace

std::shared_ptr<jet::Database> DatabaseRegistry::find(const QString &path) {
    const auto it = openFiles().find(key(path));
    return it == openFiles().end() ? nullptr : it->second.lock();
}

void DatabaseRegistry::share(const QString &path, const std::shared_ptr<jet::Database> &db) {
    openFiles()[key(path)] = db;
}

void DatabaseRegistry::setOpener(Opener opener) { installedOpener() = std::move(opener); }

DatabaseRegistry::Opener DatabaseRegistry::opener() { return installedOpener(); }

std::shared_ptr<jet::Database> DatabaseRegistry::open(const Opener &opener, const std::string &file,
                                                      bool dayFirst) {
    auto open = [&](jet::OpenMode mode) {
        return opener ? opener(file, mode) : jet::Database::open(file, mode);
    };
    std::shared_ptr<jet::Database> db;
    try {
        db = open(jet::OpenMode::ReadWrite);
    } catch (const jet::Error &e) {
        // A file we may read but not write still shows its records; writes
        // then fail with the engine's ReadOnly. A file another desk keeps
        // busy is not such a file: opening it fails, to be tried again.
        if (e.code() != jet::ErrorCode::ReadOnly && e.code() != jet::ErrorCode::Io)
            throw;
        db = open(jet::OpenMode::ReadOnly);
    }
    if (!db) throw jet::Error(jet::ErrorCode::Internal, "no database opened for " + file);
    jet::TextConversion conversion;
    conversion.dayFirst = dayFirst;
    db->setTextConversion(conversion);
    return db;
}

}  // namespace orvane
