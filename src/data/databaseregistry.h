#pragma once

// The database files the record sources have open.
//
// Every record source on the same file shares one open database, so that
// all writes to a file go through one engine object (the three service
// sheets, the sale sheet and the maintenance lookup would otherwise each
// hold their own handle on the same file). The file is closed when the last
// record source using it lets go. The registry is kept by the user-interface
// thread only; a refresh's worker opens a file the registry lacks and the
// refresh registers it afterwards.

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "jet/jet.h"

namespace orvane {

class DatabaseRegistry {
public:
    // Opens a database file; by default jet::Database::open.
    using Opener =
        std::function<std::unique_ptr<jet::Database>(const std::string &path, jet::OpenMode mode)>;

    // The database open on the file `path` names (the same file under
    // another path too), or null. User-interface thread only.
    static std::shared_ptr<jet::Database> find(const QString &path);
    // Records `db` as the database open on `path` while someone holds it.
    static void share(const QString &path, const std::shared_ptr<jet::Database> &db);

    // The function that opens files. A test may install its own (one that
    // wraps the engine's database to make it slow, say); an empty function
    // restores the default. Change it only while no refresh runs.
    static void setOpener(Opener opener);
    static Opener opener();

    // Opens `file` with `opener` (on any thread: it touches nothing shared):
    // ReadWrite, falling back to ReadOnly when the file cannot be written
    // (never because it is busy), with numeric dates read day first or
    // month first.
    static std::shared_ptr<jet::Database> open(const Opener &opener, const std::string &file,
                                               bool dayFirst);
};

}  // namespace orvane
