// The page cache: every B-tree page read or write of one operation goes through it and
// reaches the file only at the outermost cache end, each page read at most once and written
// at most once. Brackets nest; breaking the bracket discipline is a program fault that shows
// its text in a message box titled "szMsg" and ends the program at once (no file content can
// reach these checks).
//
// A bag of a table opened exclusively keeps its pages between operations (see PageCache in
// bag.h): a page read once is not read again until the file changes other than through the
// cache. Every such change goes through forgetPages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/cdx/bag.h"

namespace cf::cdx {

// The most pages a bag keeps between operations (8 MB): every interior page of a title
// order over a million cards, whose 45-byte keys leave nine entries a page.
inline constexpr size_t kKeptPages = 16384;
// The most leaves kept among them (512 KB). Leaves of a large order are met at random by
// seeks and changes and seldom twice: a few recent ones serve a walk or a run of changes in
// one place, and pages given back and taken again stay in the processor's cache, which fresh
// memory for every leaf read would not.
inline constexpr size_t kKeptLeaves = 1024;

void cacheBegin(Bag& bag);
// False when a dirty page could not be written back; the cache is emptied then, as it is
// after every operation of a shared bag.
bool cacheEnd(Bag& bag);

// Copies the page as the operation sees it. False (and the read-failure flag set) when the
// page lies wholly or partly past the end of the file or cannot be read.
bool readPage(Bag& bag, uint32_t offset, uint8_t* page);
// The same without the copy: the page's bytes, good until the next write of the page or the
// cache end; nullptr where readPage answers false.
const uint8_t* viewPage(Bag& bag, uint32_t offset);
// Whether the cache holds the page; when it does, the page counts as read by the operation,
// as readPage would have read it (for a caller that already has the page decoded).
bool touchPage(Bag& bag, uint32_t offset);
// Replaces the page for the rest of the operation. False when the page could not be loaded.
bool writePage(Bag& bag, uint32_t offset, const uint8_t* page);

// Whether the operation in progress has touched the page (read, written or placed it).
bool touchedByOperation(Bag& bag, uint32_t offset);

// The operation in progress failed half-way: nothing it changed may reach the file, so that a
// damaged or full bag is never left half-updated. Its changed pages and the file header it
// holds are dropped; the cache end then writes nothing.
void abandonChanges(Bag& bag);

// A page past the end of the file that the operation appends: zeros, to be written at the
// cache end, without a read before.
void placeNewPage(Bag& bag, uint32_t offset);

// The file's bytes from offset on, length of them, change other than through the cache (a
// direct write, a truncation, a new file): the pages kept there are dropped. A page the
// operation in progress touched stays as the operation sees it and is dropped at its end.
void forgetPages(Bag& bag, uint64_t offset, uint64_t length);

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
