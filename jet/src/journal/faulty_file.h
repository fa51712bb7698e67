// Fault injection for tests: a File (and journal file factory) that fails
// chosen writes or syncs the way a full disk or a failing device would.
#pragma once

#include <memory>

#include "io/file.h"
#include "journal/journal.h"

namespace jet::journal {

// Shared by every file made under one plan: writes and syncs are counted
// across all of them (database and journal), in the order they happen.
struct FaultPlan {
    int failWrite = -1;      // 0-based number of the write that fails (-1: none)
    int failSync = -1;       // same for syncs
    bool sticky = false;     // once failed, every later write/sync fails too
    bool torn = true;        // a failing write stores its first half before failing
    int writes = 0, syncs = 0;
    bool failed = false;
};

std::unique_ptr<io::File> makeFaultyFile(std::unique_ptr<io::File> base, std::shared_ptr<FaultPlan> plan);

// Journal files on the real file system, made faulty under `plan`.
std::unique_ptr<JournalFiles> makeFaultyJournalFiles(std::shared_ptr<FaultPlan> plan);

} // namespace jet::journal
