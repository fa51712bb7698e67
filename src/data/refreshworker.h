#pragma once

// The engine part of a record source's refresh, done on a worker thread
// while the user-interface thread waits without freezing.
//
// Opening the file, running the selection and reading the first record can
// take long (a large table, a slow disk). That part runs on a worker thread
// while the refresh waits in a local event loop that leaves user input
// aside: windows keep being painted and timers keep firing, but no click or
// key starts another command until the refresh returns (the input is
// delivered afterwards). A wait longer than kBusyCursorDelayMs shows the
// busy cursor until the wait ends, whatever way it ends; a quick refresh
// leaves the cursor alone.
//
// The engine is used by one thread at a time: while a refresh waits, the
// engine belongs to its worker, and checkEngineFree() refuses every other
// use from the user-interface thread.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/databaseregistry.h"

namespace orvane {

class RefreshWorker {
public:
    // How long a refresh may wait before the busy cursor shows: about the
    // blink below which a delay goes unnoticed.
    static constexpr int kBusyCursorDelayMs = 150;

    // The inputs, filled by the user-interface thread before run().
    std::string file;
    std::string selection;
    bool dayFirst = true;
    DatabaseRegistry::Opener opener;
    std::shared_ptr<jet::Database> db;  // the file's shared database, or null to open it

    // The results, read by the user-interface thread after run().
    bool opened = false;  // `db` was opened by the worker
    std::string table;
    jet::TableInfo info;
    std::vector<jet::Bookmark> rows;
    std::optional<jet::Row> first;
    std::exception_ptr error;

    // Opens the file unless it is open already, runs the selection, collects
    // the bookmarks and reads the first record, on a worker thread while this
    // thread waits as described above. Returns when that is done; a failure
    // is left in `error`. Without an application, or off its thread, the
    // work simply runs here.
    void run();

    // Throws jet::Error(Locked) while a refresh waits for its worker.
    static void checkEngineFree();

private:
    void work() noexcept;
};

}  // namespace orvane
