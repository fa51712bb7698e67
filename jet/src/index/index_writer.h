// Keeping one index B-tree up to date.
//
// Index pages hold sorted entries (key bytes, then the row's page and slot);
// node pages also hold a child page per entry, each entry a copy of the
// last entry under that child, plus a "tail" child without an entry. Leaves
// and nodes of one level are chained both ways. The root page never moves:
// when it overflows its contents go to a new page below it.
//
// Pages are written without prefix compression (prefix length 0, every
// entry whole), in Jet 3 as in Jet 4: Access never compresses node pages,
// and readers that mishandle the Jet 3 prefix field then read our pages
// right. Pages that do share a prefix (Access's own Jet 3 leaves, files
// from earlier versions of this writer) are still read.
#pragma once

#include <cstdint>
#include <vector>

#include "write/table_def.h"
#include "write/transaction.h"

namespace jet::index {

struct Entry {
    std::vector<std::uint8_t> key;
    std::uint32_t page = 0;   // the row the entry points to
    std::uint8_t row = 0;
    std::uint32_t child = 0;  // node pages only
};

// Order of entries: key bytes (a key that is a prefix of another sorts
// first), then page, then row.
int compareEntries(const Entry &a, const Entry &b);
int compareKeys(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b);

struct NodePage {
    bool leaf = true;
    std::uint32_t owner = 0;
    std::uint32_t prev = 0, next = 0, tail = 0;
    std::vector<Entry> entries;
};

// Throws Corrupt for a page that is not an index page or has bad entries.
NodePage decodeIndexPage(const write::Layout &l, const std::vector<std::uint8_t> &page);
// False when the entries do not fit one page.
bool encodeIndexPage(const write::Layout &l, const NodePage &ip, std::vector<std::uint8_t> &page);

class IndexWriter {
public:
    IndexWriter(write::Transaction &tx, const write::TableDef &table, const write::RealIndexDef &index);

    // True when some entry has exactly this key.
    bool containsKey(const std::vector<std::uint8_t> &key);
    // Adds an entry (no-op if that exact entry exists).
    void insert(const Entry &e);
    // Removes the exact entry; false when it is not there.
    bool remove(const Entry &e);
    // Every leaf entry in index order (walks the tree; checks its shape).
    std::vector<Entry> all();

private:
    struct Level {
        std::uint32_t page;
        NodePage content;
        int slot;  // position of this page among its parent's children: entry index, or -1 = tail
    };
    using Path = std::vector<Level>;

    Path descend(const Entry &target, bool keyOnly);
    void save(Path &path, std::size_t k, std::vector<bool> &dirty);
    void splitChild(Path &path, std::size_t k, std::vector<bool> &dirty);
    void propagateMax(Path &path, std::size_t k, std::vector<bool> &dirty);
    Entry subtreeMax(std::uint32_t page, int depth = 0);
    void write(std::uint32_t page, const NodePage &ip);
    std::uint32_t newPage();
    void dropPage(std::uint32_t page, const NodePage &ip);
    void collect(std::uint32_t page, int depth, std::vector<Entry> &out);

    write::Transaction &tx_;
    const write::TableDef &table_;
    const write::RealIndexDef &index_;
};

} // namespace jet::index
