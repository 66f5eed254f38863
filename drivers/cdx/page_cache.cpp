#include "drivers/cdx/page_cache.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "drivers/cdx/cdx_layout.h"
#include "engine/error_channel.h"

namespace cf::cdx {

struct CachedPage {
    uint32_t offset = 0;
    bool dirty = false;
    uint8_t bytes[kPageSize];
};

namespace {

// One spare list for every bag of the program; entries are recycled, never freed while the
// program runs.
struct SpareList {
    std::vector<std::unique_ptr<CachedPage>> owned;
    std::vector<CachedPage*> free;
};

SpareList& spares() {
    static SpareList list;
    return list;
}

CachedPage* takeSpare() {
    SpareList& s = spares();
    if (s.free.empty()) {
        s.owned.push_back(std::make_unique<CachedPage>());
        return s.owned.back().get();
    }
    CachedPage* page = s.free.back();
    s.free.pop_back();
    return page;
}

[[noreturn]] void cacheFault(std::string_view text) {
    showMessageBox(text, "szMsg", kMessageBoxTaskModal);
    platform::exitProcess(1);
}

CachedPage* findOrLoad(Bag& bag, uint32_t offset) {
    PageCache& cache = bag.cache;
    if (auto it = cache.byOffset.find(offset); it != cache.byOffset.end()) return it->second;
    CachedPage* page = takeSpare();
    page->offset = offset;
    page->dirty = false;
    const bool loaded =
        offset % kPageSize == 0 &&
        bag.read(bag.file, offset, page->bytes, kPageSize) == static_cast<int64_t>(kPageSize);
    cache.readFailed = !loaded;
    if (!loaded) {
        // Not kept: a later access must fail the same way, not see a half-filled page.
        spares().free.push_back(page);
        return nullptr;
    }
    cache.pages.push_back(page);
    cache.byOffset.emplace(offset, page);
    return page;
}

}  // namespace

void releaseCachedPages(PageCache& cache) {
    for (CachedPage* page : cache.pages)
        spares().free.push_back(page);
    cache.pages.clear();
    cache.byOffset.clear();
}

size_t spareCacheEntries() {
    return spares().free.size();
}

void cacheBegin(Bag& bag) {
    if (bag.cache.level == 0 && !bag.cache.pages.empty()) cacheFault("Cach\xE9 inconsistente.");
    ++bag.cache.level;
}

bool cacheEnd(Bag& bag) {
    PageCache& cache = bag.cache;
    if (cache.level == 0) cacheFault("Cach\xE9 finalizado.");
    if (--cache.level > 0) return true;
    bool written = true;
    for (CachedPage* page : cache.pages) {
        if (!page->dirty) continue;
        platform::env().setLastError(0);
        if (bag.write(bag.file, page->offset, page->bytes, kPageSize) !=
            static_cast<int64_t>(kPageSize)) {
            noteWriteFailure(bag);
            written = false;
        }
        bag.changed = true;
    }
    releaseCachedPages(cache);
    return written;
}

bool readPage(Bag& bag, uint32_t offset, uint8_t* page) {
    if (bag.cache.level == 0) cacheFault("Cach\xE9 no inicializado al leer.");
    const CachedPage* entry = findOrLoad(bag, offset);
    if (entry == nullptr) return false;
    std::memcpy(page, entry->bytes, kPageSize);
    return true;
}

bool writePage(Bag& bag, uint32_t offset, const uint8_t* page) {
    if (bag.cache.level == 0) cacheFault("Cach\xE9 no inicializado al guardar.");
    CachedPage* entry = findOrLoad(bag, offset);
    if (entry == nullptr) return false;
    entry->dirty = true;
    std::memcpy(entry->bytes, page, kPageSize);
    return true;
}

}  // namespace cf::cdx
