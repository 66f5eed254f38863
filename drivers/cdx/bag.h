// An open order bag as the page layer sees it: the file, how it is reached, its page cache
// and the lock and change state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/dbf/dbf_area.h"
#include "platform/env.h"

namespace cf::cdx {

struct CachedPage;

// The pages the cache holds. The operation in progress sees every page it touched as it left
// it; the outermost cache end writes the dirty ones back. A bag of a table opened shared is
// emptied then, since another program may change the file before the next operation. In a
// bag of a table opened exclusively nobody else can, so the pages (now clean) stay for the
// next operations, the least recently used dropped beyond a bound, until this program
// changes the file around the cache (see forgetPages in page_cache.h).
struct PageCache {
    uint32_t level = 0;
    // Touched by the operation in progress, in the order of their first access.
    std::vector<CachedPage*> pages;
    // Every page held, the operation's and those kept from earlier operations, by offset:
    // chained through the pages themselves, so that holding a page allocates nothing.
    std::vector<CachedPage*> buckets;
    size_t held = 0;
    // The kept pages from the least to the most recently used, the leaves [0] apart from the
    // interior pages [1]: beyond the bound the leaves go first, since every seek passes
    // through the interior pages of its path and most leaves serve one seek only.
    CachedPage* oldest[2] = {};
    CachedPage* newest[2] = {};
    size_t listed[2] = {};  // the pages on each list
    // Numbers the outermost brackets, so that a page knows whether this operation touched it.
    uint64_t operation = 0;
    // Changes whenever what a held page shows may differ from what was seen before: a page
    // written, pages forgotten, a new operation in a shared bag. Whatever was decoded from a
    // page is good while this is unchanged.
    uint64_t version = 0;
    // Set anew by every page load: the last load came back short (a page at or past the end
    // of the file) or failed. The first touch of a kept page counts as a load that succeeded.
    bool readFailed = false;
    // The pages the operation in progress put on the free-page list: the only pages it has
    // touched that allocation may hand out again.
    std::vector<uint32_t> freed;
    // The pages the operation in progress took from the free-page list or the file's end: until
    // it fills them they hold whatever they held before.
    std::vector<uint32_t> taken;
    // The bytes the file holds of pages the operation changed, as they were before its first
    // change (kept only for pages read from the file and unchanged until then): the cache end
    // hands them to the table's journal, which then need not read them back.
    std::vector<uint8_t> originals;
};

// What a bag of a table opened exclusively holds of its file, since nobody else changes the
// file: the first page of the file header, which page allocation reads and changes, and the
// file's size. A header changed inside a cache bracket reaches the file at the outermost cache
// end, before the pages, so the file after an operation is what writing it at once would have
// made it, with one write instead of one per allocation. The size includes the pages that
// allocation appended and the cache end is about to write; the size on disk leaves them out
// until they are written, and lets the cache end tell the pages that make the file longer
// without asking the system at every change. A bag of a shared table holds none of these:
// another program may change the file at any time.
struct HeldFile {
    bool headerHeld = false;
    bool headerChanged = false;
    bool sizeHeld = false;
    uint64_t size = 0;
    bool diskSizeHeld = false;
    uint64_t diskSize = 0;
    uint8_t header[512] = {};
};

struct Bag {
    platform::Handle file = platform::kInvalidHandle;
    // The table's own transfer routines, through which every byte of the bag moves.
    RecordReader read = nullptr;
    RecordWriter write = nullptr;
    bool shared = false;   // the table was opened shared: the bag lock is used
    bool changed = false;  // a page or header reached the file since the last commit
    uint16_t lockCount = 0;
    // The lock is kept until the change that wrote under it is whole (shared use).
    bool lockHeldForChange = false;
    // A write to the file failed since the failure was last reported, with the operating
    // system's code.
    bool writeFailed = false;
    uint16_t writeError = 0;
    // A write failure was reported and nothing has been written since: a disk that stays
    // full is reported once, not again by every later attempt (which would report it while
    // the program closes its tables after the first report).
    bool failureReported = false;
    PageCache cache;
    HeldFile held;
    std::string path;
    // A change that writes past the end of the file (a build, a rebuild) is in progress and
    // nothing in use lies beyond `unfinishedFrom`: a bag closed before the change switched
    // over to what it wrote (the program ended by a failure half-way) is cut back to it.
    bool unfinished = false;
    uint64_t unfinishedFrom = 0;

    Bag();
    ~Bag();
    Bag(const Bag&) = delete;
    Bag& operator=(const Bag&) = delete;
};

// Direct transfers of headers (never cached): false unless every byte moved. A failed write
// is remembered in the bag for the operation to report.
bool readDirect(Bag& bag, uint64_t offset, void* buffer, size_t length);
bool writeDirect(Bag& bag, uint64_t offset, const void* data, size_t length);
// The file's size, 0 when it cannot be had.
uint64_t bagFileSize(Bag& bag);
// The file grows to size with pages the cache end writes (inside a cache bracket of a bag that
// holds its file; see HeldFile).
void growHeldFile(Bag& bag, uint64_t size);
// Whether the bag holds what it knows of its file (a table opened exclusively).
inline bool holdsFile(const Bag& bag) {
    return !bag.shared;
}
// Whether what the bag read of its file (the first page of the header, the size) is still what
// the file holds: always in a bag that holds its file; in a shared bag for the rest of a cache
// bracket taken under the bag lock, since no other program changes the file while the lock is
// held. The bag's own writes keep it up to date; the next bracket reads the file again.
inline bool remembersFile(const Bag& bag) {
    return holdsFile(bag) || (bag.cache.level > 0 && bag.lockCount > 0);
}

// The first page of the file header: read directly, or the copy held.
bool readFileHeader(Bag& bag, uint8_t* page);
// Changes the first page of the file header: written directly, or inside a cache bracket of a
// bag that holds its file, held until the outermost cache end.
bool changeFileHeader(Bag& bag, const uint8_t* page);
// At the outermost cache end: writes the changed header held. False when the write failed.
bool writeBackFileHeader(Bag& bag);
// What is held of the file may differ from it (a new file, a failed write): the size and a
// header that is not waiting to be written are read from the file again.
void forgetHeldFile(Bag& bag);
// The size of the file on disk, as held or from the system (UINT64_MAX when it cannot be had).
uint64_t bagDiskSize(Bag& bag);
// Bytes up to end reached the file.
void noteWrittenTo(Bag& bag, uint64_t end);
// Cuts the file to the size; false (the failure remembered) when that fails.
bool truncateBag(Bag& bag, uint64_t size);
// After a change that failed: cuts the file back to what it was, the failure that made the
// change fail still the one to report.
void cutBack(Bag& bag, uint64_t size);
void noteWriteFailure(Bag& bag);

}  // namespace cf::cdx
