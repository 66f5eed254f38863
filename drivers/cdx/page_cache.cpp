#include "drivers/cdx/page_cache.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "drivers/cdx/cdx_layout.h"
#include "engine/error_channel.h"
#include "platform/large_memory.h"
#include "platform/write_guard.h"

namespace cf::cdx {

struct CachedPage {
    uint32_t offset = 0;
    bool dirty = false;
    // The file changed under the page while the operation used it: not kept after it.
    bool stale = false;
    // The list of kept pages it is on (0 leaves, 1 interior pages), -1 for none.
    int8_t list = -1;
    // Where PageCache::originals holds the page's bytes from before the operation changed
    // it, -1 for nowhere.
    int32_t original = -1;
    // The operation (PageCache::operation) that touched the page last.
    uint64_t touched = 0;
    // Neighbours in the order of use, and the next page of the same bucket.
    CachedPage* older = nullptr;
    CachedPage* newer = nullptr;
    CachedPage* nextInBucket = nullptr;
    uint8_t bytes[kPageSize];
};

namespace {

// One spare list for every bag of the program; entries are recycled, never freed while the
// program runs. They are made in pools of large memory, so that a cache that grows to
// thousands of pages takes a few dozen allocations, and no page bytes are cleared that a
// read is about to fill.
platform::LargeMemoryPool<CachedPage>& spares() {
    static platform::LargeMemoryPool<CachedPage> pool;
    return pool;
}

CachedPage* takeSpare() {
    return spares().take();
}

void giveBack(CachedPage* page) {
    page->dirty = page->stale = false;
    page->list = -1;
    page->original = -1;
    page->older = page->newer = page->nextInBucket = nullptr;
    spares().giveBack(page);
}

[[noreturn]] void cacheFault(std::string_view text) {
    showMessageBox(text, "szMsg", kMessageBoxTaskModal);
    platform::exitProcess(1);
}

// Pages lie at multiples of the page size: consecutive ones fill consecutive buckets.
CachedPage*& bucketOf(PageCache& cache, uint32_t offset) {
    return cache.buckets[(offset / kPageSize) & (cache.buckets.size() - 1)];
}

CachedPage* find(PageCache& cache, uint32_t offset) {
    if (cache.buckets.empty()) return nullptr;
    for (CachedPage* page = bucketOf(cache, offset); page != nullptr; page = page->nextInBucket) {
        if (page->offset == offset) return page;
    }
    return nullptr;
}

void insert(PageCache& cache, CachedPage* page) {
    if (cache.held + 1 > cache.buckets.size()) {
        std::vector<CachedPage*> old(std::max<size_t>(64, cache.buckets.size() * 2), nullptr);
        old.swap(cache.buckets);
        for (CachedPage* chain : old) {
            while (chain != nullptr) {
                CachedPage* next = chain->nextInBucket;
                CachedPage*& bucket = bucketOf(cache, chain->offset);
                chain->nextInBucket = bucket;
                bucket = chain;
                chain = next;
            }
        }
    }
    CachedPage*& bucket = bucketOf(cache, page->offset);
    page->nextInBucket = bucket;
    bucket = page;
    ++cache.held;
}

void unlink(PageCache& cache, CachedPage* page) {
    if (page->list < 0) return;
    const int l = page->list;
    (page->older != nullptr ? page->older->newer : cache.oldest[l]) = page->newer;
    (page->newer != nullptr ? page->newer->older : cache.newest[l]) = page->older;
    page->older = page->newer = nullptr;
    page->list = -1;
    --cache.listed[l];
}

void linkNewest(PageCache& cache, CachedPage* page) {
    const int l = (page->bytes[kPageAttributes] & kAttrLeaf) != 0 ? 0 : 1;
    page->list = static_cast<int8_t>(l);
    page->older = cache.newest[l];
    page->newer = nullptr;
    (cache.newest[l] != nullptr ? cache.newest[l]->newer : cache.oldest[l]) = page;
    cache.newest[l] = page;
    ++cache.listed[l];
}

void drop(PageCache& cache, CachedPage* page) {
    unlink(cache, page);
    for (CachedPage** at = &bucketOf(cache, page->offset); *at != nullptr;
         at = &(*at)->nextInBucket) {
        if (*at == page) {
            *at = page->nextInBucket;
            break;
        }
    }
    --cache.held;
    giveBack(page);
}

// The operation's first access to a page it holds.
void touch(PageCache& cache, CachedPage* page) {
    page->touched = cache.operation;
    cache.pages.push_back(page);
}

// The most pages of one operation whose bytes from before it are kept for the journal (128
// KB); the journal reads the others from the file.
constexpr size_t kKeptOriginals = 256;

// Before the operation's first change of a page: a page that shows the file's bytes (read
// from it, or written to it by an earlier operation, and neither changed since nor left
// behind by a change of the file under it) keeps them for the journal.
void keepOriginal(PageCache& cache, CachedPage* page) {
    if (page->dirty || page->stale || page->original >= 0) return;
    const size_t at = cache.originals.size();
    if (at >= kKeptOriginals * kPageSize) return;
    cache.originals.insert(cache.originals.end(), page->bytes, page->bytes + kPageSize);
    page->original = static_cast<int32_t>(at / kPageSize);
}

// Hands the journal the file's bytes of the pages about to be written, where they are kept.
void offerOriginals(Bag& bag, const std::vector<CachedPage*>& pages, size_t first, size_t n) {
    for (size_t k = first; k < first + n; ++k) {
        const CachedPage* page = pages[k];
        if (page->original < 0 || page->stale) continue;
        platform::offerOriginal(bag.file, page->offset,
                                bag.cache.originals.data() + size_t(page->original) * kPageSize,
                                kPageSize);
    }
}

CachedPage* findOrLoad(Bag& bag, uint32_t offset) {
    PageCache& cache = bag.cache;
    if (CachedPage* page = find(cache, offset)) {
        if (page->touched != cache.operation) {
            // Kept from an earlier operation: as good as loading it now.
            touch(cache, page);
            cache.readFailed = false;
        }
        return page;
    }
    CachedPage* page = takeSpare();
    page->offset = offset;
    const bool loaded =
        offset % kPageSize == 0 &&
        bag.read(bag.file, offset, page->bytes, kPageSize) == static_cast<int64_t>(kPageSize);
    cache.readFailed = !loaded;
    if (!loaded) {
        // Not kept: a later access must fail the same way, not see a half-filled page.
        giveBack(page);
        return nullptr;
    }
    touch(cache, page);
    insert(cache, page);
    return page;
}

}  // namespace

void releaseCachedPages(PageCache& cache) {
    if (cache.held == cache.pages.size()) {
        // All held pages are the operation's: only their buckets need emptying.
        for (CachedPage* page : cache.pages)
            bucketOf(cache, page->offset) = nullptr;
        for (CachedPage* page : cache.pages)
            giveBack(page);
    } else {
        for (CachedPage*& chain : cache.buckets) {
            while (chain != nullptr) {
                CachedPage* next = chain->nextInBucket;
                giveBack(chain);
                chain = next;
            }
        }
    }
    cache.held = 0;
    cache.oldest[0] = cache.oldest[1] = cache.newest[0] = cache.newest[1] = nullptr;
    cache.listed[0] = cache.listed[1] = 0;
    cache.pages.clear();
    ++cache.version;
}

size_t spareCacheEntries() {
    return spares().spareCount();
}

void cacheBegin(Bag& bag) {
    PageCache& cache = bag.cache;
    if (cache.level == 0 && !cache.pages.empty()) cacheFault("Cach\xE9 inconsistente.");
    if (cache.level == 0) {
        ++cache.operation;
        cache.freed.clear();
        cache.taken.clear();
        // Another program may have changed a shared bag since its last operation (a bag
        // that has just become shared may still hold pages from before).
        if (bag.shared) {
            if (cache.held != 0) releaseCachedPages(cache);
            ++cache.version;
            forgetHeldFile(bag);
        }
    }
    ++cache.level;
}

bool cacheEnd(Bag& bag) {
    PageCache& cache = bag.cache;
    if (cache.level == 0) cacheFault("Cach\xE9 finalizado.");
    if (cache.level > 1) {
        --cache.level;
        return true;
    }
    // Dirty pages that follow each other in the list and in the file (the two pages that an
    // allocation appends) go out in one write.
    constexpr size_t kRunPages = 8;
    uint8_t run[kRunPages * kPageSize];
    const std::vector<CachedPage*>& pages = cache.pages;
    const auto writeRuns = [&](auto&& wanted) {
        bool ok = true;
        for (size_t i = 0; i < pages.size();) {
            if (!pages[i]->dirty || !wanted(pages[i]->offset)) {
                ++i;
                continue;
            }
            size_t n = 1;
            while (n < kRunPages && i + n < pages.size() && pages[i + n]->dirty &&
                   wanted(pages[i + n]->offset) &&
                   pages[i + n]->offset == pages[i]->offset + n * kPageSize)
                ++n;
            const uint8_t* bytes = pages[i]->bytes;
            if (n > 1) {
                for (size_t k = 0; k < n; ++k)
                    std::memcpy(run + k * kPageSize, pages[i + k]->bytes, kPageSize);
                bytes = run;
            }
            offerOriginals(bag, pages, i, n);
            platform::env().setLastError(0);
            if (bag.write(bag.file, pages[i]->offset, bytes, n * kPageSize) !=
                static_cast<int64_t>(n * kPageSize)) {
                noteWriteFailure(bag);
                ok = false;
            } else {
                noteWrittenTo(bag, pages[i]->offset + uint64_t{n} * kPageSize);
            }
            for (size_t k = 0; k < n; ++k)
                pages[i + k]->dirty = false;
            bag.changed = true;
            i += n;
        }
        return ok;
    };
    // First the pages that make the file longer: when the disk has no room for them, nothing
    // else is written and the file stays as the operation found it, with no page referred to
    // that lies past its end.
    // The size is taken before the first write, so a page of this operation that lay beyond
    // the end still counts as beyond it.
    // An operation that changed no page (a seek, a walk) needs no size. It is taken while
    // the bracket still counts as open, so that a shared bag answers with the size it took
    // under its lock.
    const bool anyDirty =
        std::any_of(pages.begin(), pages.end(), [](const CachedPage* page) { return page->dirty; });
    const uint64_t onDisk = anyDirty ? bagDiskSize(bag) : 0;
    --cache.level;
    const auto beyondEnd = [&](uint32_t offset) { return offset + uint64_t{kPageSize} > onDisk; };
    bool written = writeRuns(beyondEnd);
    // Then the header: a page of the operation may be one that it took off the free list.
    // Without it the pages would not match the free list on file: they are given up.
    written = written && writeBackFileHeader(bag);
    if (written) {
        written = writeRuns([&](uint32_t offset) { return !beyondEnd(offset); });
    } else {
        bag.held.headerChanged = false;
    }
    for (CachedPage* page : pages)
        page->original = -1;
    cache.originals.clear();
    // After a failed write the file holds what it holds: nothing of it is kept.
    if (!written) forgetHeldFile(bag);
    if (written && bag.changed) bag.failureReported = false;
    if (bag.shared || !written) {
        releaseCachedPages(cache);
        return written;
    }
    // Most recently used last, in the order of first access.
    for (CachedPage* page : cache.pages) {
        if (page->stale) {
            drop(cache, page);
        } else {
            unlink(cache, page);
            linkNewest(cache, page);
        }
    }
    cache.pages.clear();
    while (cache.listed[0] > kKeptLeaves)
        drop(cache, cache.oldest[0]);
    while (cache.held > kKeptPages)
        drop(cache, cache.oldest[0] != nullptr ? cache.oldest[0] : cache.oldest[1]);
    return written;
}

const uint8_t* viewPage(Bag& bag, uint32_t offset) {
    if (bag.cache.level == 0) cacheFault("Cach\xE9 no inicializado al leer.");
    const CachedPage* entry = findOrLoad(bag, offset);
    return entry == nullptr ? nullptr : entry->bytes;
}

bool readPage(Bag& bag, uint32_t offset, uint8_t* page) {
    const uint8_t* bytes = viewPage(bag, offset);
    if (bytes == nullptr) return false;
    std::memcpy(page, bytes, kPageSize);
    return true;
}

bool touchPage(Bag& bag, uint32_t offset) {
    PageCache& cache = bag.cache;
    if (cache.level == 0) cacheFault("Cach\xE9 no inicializado al leer.");
    CachedPage* page = find(cache, offset);
    if (page == nullptr) return false;
    if (page->touched != cache.operation) {
        touch(cache, page);
        cache.readFailed = false;
    }
    return true;
}

bool writePage(Bag& bag, uint32_t offset, const uint8_t* page) {
    if (bag.cache.level == 0) cacheFault("Cach\xE9 no inicializado al guardar.");
    CachedPage* entry = findOrLoad(bag, offset);
    if (entry == nullptr) return false;
    keepOriginal(bag.cache, entry);
    entry->dirty = true;
    std::memcpy(entry->bytes, page, kPageSize);
    ++bag.cache.version;
    return true;
}

bool touchedByOperation(Bag& bag, uint32_t offset) {
    const CachedPage* page = find(bag.cache, offset);
    return page != nullptr && page->touched == bag.cache.operation;
}

void abandonChanges(Bag& bag) {
    PageCache& cache = bag.cache;
    for (CachedPage* page : cache.pages) {
        if (!page->dirty) continue;
        page->dirty = false;
        page->stale = true;
    }
    HeldFile& held = bag.held;
    held.headerChanged = false;
    held.headerHeld = false;
    held.sizeHeld = false;
    ++cache.version;
}

void placeNewPage(Bag& bag, uint32_t offset) {
    PageCache& cache = bag.cache;
    if (cache.level == 0) cacheFault("Cach\xE9 no inicializado al guardar.");
    CachedPage* page = find(cache, offset);
    if (page == nullptr) {
        page = takeSpare();
        page->offset = offset;
        touch(cache, page);
        insert(cache, page);
    } else if (page->touched != cache.operation) {
        touch(cache, page);
    }
    keepOriginal(cache, page);
    std::memset(page->bytes, 0, kPageSize);
    page->dirty = true;
    ++cache.version;
}

void forgetPages(Bag& bag, uint64_t offset, uint64_t length) {
    PageCache& cache = bag.cache;
    if (cache.held == 0 || length == 0) return;
    ++cache.version;
    const uint64_t first = offset / kPageSize * kPageSize;
    const uint64_t end = length > UINT64_MAX - offset ? UINT64_MAX : offset + length;
    const auto forget = [&](CachedPage* page) {
        if (cache.level > 0 && page->touched == cache.operation) {
            page->stale = true;
        } else {
            drop(cache, page);
        }
    };
    if ((end - first) / kPageSize <= cache.held) {
        for (uint64_t at = first; at < end && at <= UINT32_MAX; at += kPageSize) {
            if (CachedPage* page = find(cache, static_cast<uint32_t>(at))) forget(page);
        }
        return;
    }
    std::vector<CachedPage*> within;
    for (CachedPage* chain : cache.buckets) {
        for (CachedPage* page = chain; page != nullptr; page = page->nextInBucket) {
            if (page->offset >= first && page->offset < end) within.push_back(page);
        }
    }
    for (CachedPage* page : within)
        forget(page);
}

}  // namespace cf::cdx
