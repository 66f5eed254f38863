#include "drivers/cdx/page_alloc.h"

#include <algorithm>
#include <cstring>

#include "drivers/cdx/cdx_layout.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/page_codec.h"

namespace cf::cdx {

uint64_t pageAlignedEnd(Bag& bag) {
    const uint64_t size = bagFileSize(bag);
    return (size + kPageSize - 1) / kPageSize * kPageSize;
}

namespace {

// Whether the page at the head of the free list may be handed out: a page of this file that
// the operation in progress has not found in use, not a root (roots are never freed), and
// whose link leads to another page of the file or ends the list. A list that breaks any of
// this is damaged, and giving its head out would overwrite a page in use.
bool usableFreePage(Bag& bag, uint32_t offset, const uint8_t* page) {
    const uint64_t size = bagFileSize(bag);
    const uint32_t next = get32(page + kPageLeft);
    const uint16_t attributes = get16(page + kPageAttributes);
    return uint64_t{offset} + kPageSize <= size && (attributes & ~kAttrLeaf) == 0 &&
           (next == 0 ||
            (isPageOffset(next) && next != offset && uint64_t{next} + kPageSize <= size));
}

}  // namespace

uint32_t allocatePage(Bag& bag) {
    uint8_t head[kPageSize];
    if (!readFileHeader(bag, head)) return 0;
    const uint32_t freeHead = get32(head + kHdrFreeList);
    if (freeHead != 0) {
        if (!isPageOffset(freeHead)) return 0;
        const std::vector<uint32_t>& freed = bag.cache.freed;
        if (touchedByOperation(bag, freeHead) &&
            std::find(freed.begin(), freed.end(), freeHead) == freed.end()) {
            return 0;
        }
        uint8_t page[kPageSize];
        if (!readPage(bag, freeHead, page) || !usableFreePage(bag, freeHead, page)) return 0;
        std::memcpy(head + kHdrFreeList, page + kPageLeft, 4);
        if (!changeFileHeader(bag, head)) return 0;
        return freeHead;
    }
    const uint64_t end = pageAlignedEnd(bag);
    if (end + kFileGrowth > kBagLockOffset) return 0;
    const auto result = static_cast<uint32_t>(end);
    if (holdsFile(bag)) {
        // The two zero pages reach the file with the operation's other pages.
        growHeldFile(bag, end + kFileGrowth);
        placeNewPage(bag, result);
        placeNewPage(bag, result + kPageSize);
    } else {
        const uint8_t zeros[kFileGrowth] = {};
        if (!writeDirect(bag, end, zeros, sizeof zeros)) return 0;
    }
    if (!freePage(bag, result + kPageSize)) return 0;
    return result;
}

bool freePage(Bag& bag, uint32_t offset) {
    uint8_t head[kPageSize];
    uint8_t page[kPageSize];
    if (!readFileHeader(bag, head) || !readPage(bag, offset, page)) return false;
    std::memcpy(page + kPageLeft, head + kHdrFreeList, 4);
    if (!writePage(bag, offset, page)) return false;
    bag.cache.freed.push_back(offset);
    put32(head + kHdrFreeList, offset);
    return changeFileHeader(bag, head);
}

}  // namespace cf::cdx
