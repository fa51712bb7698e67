// Fixed-size pages of a database file, with a small cache.
//
// The Pager owns the File. It reads and checks the header at construction,
// then hands out pages as shared, immutable buffers: a PageRef stays valid
// even after the cache drops the page. The cache is bounded (it never holds
// the whole file), so memory grows with the pages in use, not with the file.
//
// The writer changes pages through the File and then calls invalidate() (or
// replace()) so readers see the new bytes.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "io/file.h"
#include "page/header.h"
#include "util/span.h"

namespace jet::page {

using PageData = std::vector<std::uint8_t>;
using PageRef = std::shared_ptr<const PageData>;

// Byte offsets that differ between Jet 3 and Jet 4 data pages.
struct DataPageLayout {
    std::uint32_t rowCountOffset;   // 8 / 12; the row offset table follows
};
inline DataPageLayout dataPageLayout(Format f) { return {f == Format::Jet3 ? 8u : 12u}; }

// Page type bytes.
enum PageType : std::uint8_t {
    kHeaderPage = 0x00, kDataPage = 0x01, kTdefPage = 0x02, kIndexNodePage = 0x03,
    kIndexLeafPage = 0x04, kUsageBitmapPage = 0x05,
};

class Pager {
public:
    // Reads page 0. Throws what parseHeader throws, or Io.
    explicit Pager(std::unique_ptr<io::File> file, std::size_t cachePages = 512);

    const Header &header() const { return header_; }
    Format format() const { return header_.format; }
    std::uint32_t pageSize() const { return header_.pageSize; }
    // Whole pages in the file (a trailing partial page does not count).
    std::uint32_t pageCount() const { return pageCount_; }

    // Page n. Throws Corrupt when n is outside the file. Page 0 comes back
    // with the header mask removed (the same bytes as header().plain).
    PageRef page(std::uint32_t n);
    // Page n viewed as bytes, kept alive by ref.
    util::ByteView view(const PageRef &ref) const { return util::ByteView(ref->data(), ref->size()); }

    // Forget cached copies after the file changed.
    void invalidate(std::uint32_t n);
    void invalidateAll();
    // Re-reads the file size (after the writer grew or shrank the file).
    void refreshSize();

    io::File &file() { return *file_; }
    // Reads from another file from now on (the same database, reopened
    // after it was replaced): header read again, cache dropped.
    void reset(std::unique_ptr<io::File> file);

private:
    std::unique_ptr<io::File> file_;
    Header header_;
    std::uint32_t pageCount_ = 0;
    std::size_t capacity_;
    std::list<std::uint32_t> lru_;  // front = most recent
    struct Entry { PageRef ref; std::list<std::uint32_t>::iterator pos; };
    std::unordered_map<std::uint32_t, Entry> cache_;
};

} // namespace jet::page
