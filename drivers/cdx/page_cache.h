// The page cache: every B-tree page read or write of one operation goes through it and
// reaches the file only at the outermost cache end, each page read at most once and written
// at most once. Brackets nest; breaking the bracket discipline is a program fault that shows
// its text in a message box titled "szMsg" and ends the program at once (no file content can
// reach these checks).
#pragma once

#include <cstdint>

#include "drivers/cdx/bag.h"

namespace cf::cdx {

void cacheBegin(Bag& bag);
// False when a dirty page could not be written back; the cache is emptied either way.
bool cacheEnd(Bag& bag);

// Copies the page as the operation sees it. False (and the read-failure flag set) when the
// page lies wholly or partly past the end of the file or cannot be read.
bool readPage(Bag& bag, uint32_t offset, uint8_t* page);
// Replaces the page for the rest of the operation. False when the page could not be loaded.
bool writePage(Bag& bag, uint32_t offset, const uint8_t* page);

// Cache entries held by the spare list, for the tests of its recycling.
size_t spareCacheEntries();

class CacheBracket {
public:
    explicit CacheBracket(Bag& bag) : bag_(bag) { cacheBegin(bag_); }
    ~CacheBracket() {
        if (!ended_) cacheEnd(bag_);
    }
    bool end() {
        ended_ = true;
        return cacheEnd(bag_);
    }
    CacheBracket(const CacheBracket&) = delete;
    CacheBracket& operator=(const CacheBracket&) = delete;

private:
    Bag& bag_;
    bool ended_ = false;
};

}  // namespace cf::cdx
