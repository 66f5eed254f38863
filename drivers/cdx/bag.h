// An open order bag as the page layer sees it: the file, how it is reached, the page cache of
// the operation in progress and the lock and change state.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "drivers/dbf/dbf_area.h"
#include "platform/env.h"

namespace cf::cdx {

struct CachedPage;

// The pages one operation touched, in the order of their first access. Nothing stays here
// between operations: the outermost cache end writes the dirty pages back and empties it.
struct PageCache {
    uint32_t level = 0;
    std::vector<CachedPage*> pages;
    std::unordered_map<uint32_t, CachedPage*> byOffset;
    // Set anew by every page load: the last load came back short (a page at or past the end
    // of the file) or failed.
    bool readFailed = false;
};

struct Bag {
    platform::Handle file = platform::kInvalidHandle;
    // The table's own transfer routines, through which every byte of the bag moves.
    RecordReader read = nullptr;
    RecordWriter write = nullptr;
    bool shared = false;   // the table was opened shared: the bag lock is used
    bool changed = false;  // a page or header reached the file since the last commit
    uint16_t lockCount = 0;
    // A write to the file failed since the failure was last reported, with the operating
    // system's code.
    bool writeFailed = false;
    uint16_t writeError = 0;
    PageCache cache;
    std::string path;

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
void noteWriteFailure(Bag& bag);

}  // namespace cf::cdx
