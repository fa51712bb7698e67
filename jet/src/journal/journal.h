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
// A journal belongs to one file and one state of it: besides the original
// bytes it records, for every 512-byte sector of every page the write
// changes, a checksum of the new bytes, and the file's length before and
// after the write. It is rolled back only when the file matches: its
// length lies between the two and every sector of those pages holds either
// its old bytes or its new ones (a write cut short, torn at any sector). A
// journal that does not match (left beside a backup copy put back, or
// beside a rebuilt file) is never applied: it is renamed
// "FILE-journal-unmatched[-N]" and the file is opened as it is.
//
// Journal layout (little-endian):
//   "JETJRNL2"  page size (u32)  original length (u64)  page count (u32)
//               new length (u64)
//   per page:   page number (u32), checksum of each sector of the new
//               bytes (u64 x page size / 512), original bytes (page size)
//   checksum of everything above (u64, FNV-1a)  "COMMITOK"
// (A "JETJRNL1" journal of earlier versions carries none of this: it is
// never applied, only moved aside.)
#pragma once

#include <cstdint>
#include <functional>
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
// With a `counterPath`, the change counter there is bumped once the
// journal is safe and before any page changes (see journal/locking.h). The
// caller holds the exclusive lock.
// `beforePages`, when given, runs once the journal is safe and before the
// file changes (the writer takes the exclusive lock there, so that readers
// wait only for the pages to be written); if it throws, the journal is
// cleared and nothing was changed.
void commitPages(io::File &db, const std::string &journalPath, std::uint32_t pageSize,
                 const PageImages &pages, bool durable = true,
                 JournalFiles &files = posixJournalFiles(), const std::string &counterPath = {},
                 const std::function<void()> &beforePages = {});

// Rolls back a complete journal left beside the database, if there is one
// and it matches the file, and removes it; a complete journal that does
// not match is moved aside, with a line added to `notices`. The caller
// holds the database's exclusive lock. Returns true when something was
// rolled back.
bool recover(io::File &db, const std::string &journalPath, JournalFiles &files = posixJournalFiles(),
             std::vector<std::string> *notices = nullptr);

// The pages and length a complete journal would restore, or nullopt-like
// `valid == false` for a missing or incomplete journal. Used to read a
// database consistently while a journal is present but cannot be rolled
// back (read-only file, or another process is in the middle of a write).
struct SavedState {
    bool valid = false;         // complete (whatever its version)
    bool verifiable = false;    // carries what tells whether it matches a file
    std::uint64_t originalLength = 0;
    std::uint64_t newLength = 0;
    PageImages pages;
    std::map<std::uint32_t, std::vector<std::uint64_t>> sectorSums;  // new bytes, per 512-byte sector
};
SavedState readJournal(const std::string &journalPath, JournalFiles &files = posixJournalFiles());

// Whether the file beside a complete journal is the one (and the state) it
// was written for (see above).
bool journalMatches(io::File &db, const SavedState &s);

// A complete journal that matches the file, with no writer alive to own
// it (nobody holds the write lock): the sign of a write cut short.
bool hotJournal(io::File &db, const std::string &journalPath, JournalFiles &files = posixJournalFiles());

// Opens a database file for the engine, first dealing with a journal left
// beside it. Writable: the journal is rolled back under the exclusive lock;
// a file that cannot be opened for writing (read-only file or folder) is
// opened read-only, and writes then fail with ReadOnly. When the journal
// cannot be rolled back (read-only, or another process is writing), the
// returned File shows the database as it was before the interrupted write.
std::unique_ptr<io::File> openDatabaseFile(const std::string &path, bool writable,
                                          std::vector<std::string> *notices = nullptr,
                                          int waitMs = 2000);

// A File that reads through to `base` but shows the pages of a journal in
// place of the changed ones. Read-only.
std::unique_ptr<io::File> makeJournalOverlay(std::unique_ptr<io::File> base, SavedState state,
                                             std::uint32_t pageSize);

// Removes a cleared or incomplete journal when no other process is
// writing (called when a database is closed). Never throws.
void discardJournal(io::File &db, const std::string &journalPath, JournalFiles &files = posixJournalFiles());

// Takes the write lock and the exclusive lock (journal/locking.h), waiting
// up to `waitMs` for other writers and readers. Throws Busy when they keep
// it; unlockAll releases it.
void lockForWrite(io::File &db, int waitMs = 2000);

} // namespace jet::journal
