/*
 * Reads pages of the database through a bounded LRU cache. cache_ maps a page number to its buffer
 * and its position in lru_, whose front is the most recently used page. page() moves a hit to the
 * front; on a miss it reads and checks the page, evicts from the back until there is room, and
 * inserts the new page at the front. The header parsed at construction or reset fixes the page
 * size, from which refreshSize derives pageCount.
 */
#include "page/pager.h"

#include "jet/error.h"

namespace jet::page {

Pager::Pager(std::unique_ptr<io::File> file, std::size_t cachePages)
    : file_(std::move(file)), capacity_(cachePages ? cachePages : 1)
{
    std::vector<std::uint8_t> first(4096);
    // Resizing to the bytes actually read lets parseHeader see a short file as short.
    first.resize(file_->readAt(0, first.data(), first.size()));
    header_ = parseHeader(first.data(), first.size());
    refreshSize();
}

void Pager::reset(std::unique_ptr<io::File> file)
{
    std::vector<std::uint8_t> first(4096);
    first.resize(file->readAt(0, first.data(), first.size()));
    // The new header is parsed before anything is replaced, so a throw leaves the old file, header
    // and cache in use.
    Header h = parseHeader(first.data(), first.size());
    file_ = std::move(file);
    header_ = std::move(h);
    invalidateAll();
    refreshSize();
}

void Pager::refreshSize()
{
    std::uint64_t n = file_->size() / header_.pageSize;
    // With 4096-byte pages a file of 10000 bytes has 2 pages; counts beyond 32 bits are clamped.
    pageCount_ = n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(n);
}

PageRef Pager::page(std::uint32_t n)
{
    auto it = cache_.find(n);
    if (it != cache_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second.pos);
        return it->second.ref;
    }
    if (n >= pageCount_)
        util::corrupt("page " + std::to_string(n) + " is outside the file");
    auto data = std::make_shared<PageData>(header_.pageSize);
    std::size_t got = file_->readAt(static_cast<std::uint64_t>(n) * header_.pageSize,
                                    data->data(), data->size());
    if (got != data->size())
        util::corrupt("page " + std::to_string(n) + " is truncated");
    // Page 0 is served from the unmasked header copy, not from the raw bytes just read.
    if (n == 0)
        *data = header_.plain;
    // The capacity is at least 1, so this loop ends and always leaves room for the new page.
    while (cache_.size() >= capacity_) {
        cache_.erase(lru_.back());
        lru_.pop_back();
    }
    lru_.push_front(n);
    PageRef ref = data;
    cache_.emplace(n, Entry{ref, lru_.begin()});
    return ref;
}

void Pager::invalidate(std::uint32_t n)
{
    auto it = cache_.find(n);
    if (it == cache_.end())
        return;
    lru_.erase(it->second.pos);
    cache_.erase(it);
}

void Pager::invalidateAll()
{
    cache_.clear();
    lru_.clear();
}

} // namespace jet::page
