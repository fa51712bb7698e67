// The pages one write changes, kept in memory until they are committed
// together through the rollback journal.
//
// A Transaction reads pages through the Pager and keeps a private copy of
// every page it edits or allocates; nothing reaches the file before
// commit(). New pages are appended at the end of the file and recorded as
// used in the global page map (page 1); released pages are marked free
// there. The caller holds the write lock for the transaction's lifetime.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "page/pager.h"
#include "value/text.h"
#include "write/layout.h"

namespace jet::write {

class Transaction {
public:
    Transaction(page::Pager &pager, std::string databasePath);

    const Layout &layout() const { return layout_; }
    Format format() const { return layout_.format; }
    std::uint32_t pageSize() const { return layout_.pageSize; }
    std::uint32_t pageCount() const { return pageCount_; }
    // The code page of Jet 3 text: the file's own, as the reader uses it.
    const value::CodePage &codePage() const { return *codePage_; }

    // Current image of page n (this transaction's edits included).
    // Throws Corrupt when n is outside the file.
    const std::vector<std::uint8_t> &page(std::uint32_t n);
    // Writable image of page n.
    std::vector<std::uint8_t> &edit(std::uint32_t n);

    // Appends a zeroed page and marks it used in the global map.
    std::uint32_t allocate();
    // Marks a page free in the global map and clears its first four bytes.
    void release(std::uint32_t n);

    bool dirty() const { return !edited_.empty(); }
    // Writes every changed page atomically; invalidates the pager's copies.
    // `files` reaches the journal (tests substitute a faulty one).
    // `counterPath` names the change counter to bump (none for "").
    // `beforePages` as for journal::commitPages.
    void commit(bool durable, journal::JournalFiles &files = journal::posixJournalFiles(),
                const std::string &counterPath = {}, const std::function<void()> &beforePages = {});

private:
    void setGlobalFree(std::uint32_t n, bool free);
    bool growGlobalMap(std::uint32_t first, std::uint32_t start, std::uint32_t end);

    page::Pager &pager_;
    std::string path_;
    Layout layout_;
    const value::CodePage *codePage_;
    std::uint32_t pageCount_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> dirty_;  // read or edited
    std::set<std::uint32_t> edited_;
};

} // namespace jet::write
