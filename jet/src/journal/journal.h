// Rollback journal: makes a group of page writes atomic.
//
// Before the database file changes, the original bytes of every page about
// to be overwritten (and the original file length) are written to a journal
// file beside the database ("FILE-journal") and synced. Then the new pages
// are written and the database is synced; clearing the journal's first
// bytes (its magic) is the commit point. The journal file itself stays
// while the database is open, so that each write costs no file creation,
// deletion or folder sync; discardJournal removes it when the database is
// closed. A complete journal found later means a write was interrupted: the
// saved pages are put back and the file is cut to its old length, which
// restores the state before that write. A cleared journal, or one that is
// incomplete (the crash came while it was being written), restores nothing:
// the database had not been touched by it.
//
// Journal layout (little-endian):
//   "JETJRNL1"  page size (u32)  original file length (u64)  page count (u32)
//   per page:   page number (u32), original bytes (page size)
//   checksum of everything above (u64, FNV-1a)  "COMMITOK"
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "io/file.h"

namespace jet::journal {

// How the journal reaches storage. Tests substitute one that injects faults.
class JournalFiles {
public:
    virtual ~JournalFiles();
    virtual std::unique_ptr<io::File> create(const std::string &path) = 0;
    // nullptr when the file does not exist.
    virtual std::unique_ptr<io::File> openExisting(const std::string &path) = 0;
    // Opens an existing journal for writing; nullptr when it does not exist.
    virtual std::unique_ptr<io::File> openWritable(const std::string &path) = 0;
    virtual void remove(const std::string &path) = 0;
    // Makes a created or removed name durable (fsync of the folder).
    virtual void syncFolder(const std::string &path) = 0;
};

// The real file system.
JournalFiles &posixJournalFiles();

std::string journalPathFor(const std::string &databasePath);

// New contents of pages, by page number.
using PageImages = std::map<std::uint32_t, std::vector<std::uint8_t>>;

// Writes `pages` to `db` atomically (see above). Pages at or beyond the
// current end extend the file. With `durable` false, nothing is synced
// (faster, still all-or-nothing against a failed write, not against power
// loss). On any failure the database is put back as it was where possible
// and the error is rethrown; if even that fails, the journal stays and the
// next open repairs the file.
void commitPages(io::File &db, const std::string &journalPath, std::uint32_t pageSize,
                 const PageImages &pages, bool durable = true,
                 JournalFiles &files = posixJournalFiles());

// Rolls back a complete journal left beside the database, if there is one,
// and removes it. The caller holds the database's exclusive lock. Returns
// true when something was rolled back.
bool recover(io::File &db, const std::string &journalPath, JournalFiles &files = posixJournalFiles());

// The pages and length a complete journal would restore, or nullopt-like
// `valid == false` for a missing or incomplete journal. Used to read a
// database consistently while a journal is present but cannot be rolled
// back (read-only file, or another process is in the middle of a write).
struct SavedState {
    bool valid = false;
    std::uint64_t originalLength = 0;
    PageImages pages;
};
SavedState readJournal(const std::string &journalPath, JournalFiles &files = posixJournalFiles());

// Opens a database file for the engine, first dealing with a journal left
// beside it. Writable: the journal is rolled back under the exclusive lock;
// a file that cannot be opened for writing (read-only file or folder) is
// opened read-only, and writes then fail with ReadOnly. When the journal
// cannot be rolled back (read-only, or another process is writing), the
// returned File shows the database as it was before the interrupted write.
std::unique_ptr<io::File> openDatabaseFile(const std::string &path, bool writable);

// A File that reads through to `base` but shows the pages of a journal in
// place of the changed ones. Read-only.
std::unique_ptr<io::File> makeJournalOverlay(std::unique_ptr<io::File> base, SavedState state,
                                             std::uint32_t pageSize);

// Removes a cleared or incomplete journal when no other process is
// writing (called when a database is closed). Never throws.
void discardJournal(io::File &db, const std::string &journalPath, JournalFiles &files = posixJournalFiles());

// Takes the exclusive advisory lock, retrying for up to `waitMs` while
// another process holds it. Throws Locked when it stays taken.
void lockForWrite(io::File &db, int waitMs = 2000);

} // namespace jet::journal
