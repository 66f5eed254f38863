#include "drivers/cdx/page_alloc.h"

#include <cstring>

#include "drivers/cdx/cdx_layout.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/page_codec.h"

namespace cf::cdx {

uint64_t pageAlignedEnd(Bag& bag) {
    const uint64_t size = bagFileSize(bag);
    return (size + kPageSize - 1) / kPageSize * kPageSize;
}

uint32_t allocatePage(Bag& bag) {
    uint8_t head[kPageSize];
    if (!readFileHeader(bag, head)) return 0;
    const uint32_t freeHead = get32(head + kHdrFreeList);
    if (freeHead != 0) {
        uint8_t page[kPageSize];
        if (!isPageOffset(freeHead) || !readPage(bag, freeHead, page)) return 0;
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
    put32(head + kHdrFreeList, offset);
    return changeFileHeader(bag, head);
}

}  // namespace cf::cdx
