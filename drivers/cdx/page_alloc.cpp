#include "drivers/cdx/page_alloc.h"

#include <algorithm>
#include <cstring>

#include "drivers/cdx/cdx_layout.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/page_codec.h"
#include "drivers/dbf/index_pages.h"

namespace cf::cdx {

uint64_t pageAlignedEnd(Bag& bag) {
    const uint64_t size = bagFileSize(bag);
    return (size + kPageSize - 1) / kPageSize * kPageSize;
}

namespace {

bool inFile(Bag& bag, uint32_t offset) {
    return isPageOffset(offset) && uint64_t{offset} + kPageSize <= bagFileSize(bag);
}

bool listed(const std::vector<uint32_t>& pages, uint32_t offset) {
    return std::find(pages.begin(), pages.end(), offset) != pages.end();
}

// Whether the neighbour at `offset` is a tree page that links back to `page` through its link
// at `linkOffset`. A page the operation in progress touched is seen as the operation left it
// (a key it just put there must not hide the link), unless it is one the operation took for
// itself and may not have filled yet, or unless `page` is one it freed (whose neighbours it
// may not have relinked yet): those prove nothing.
bool linksBack(Bag& bag, uint32_t offset, uint32_t linkOffset, uint32_t page) {
    if (!inFile(bag, offset)) return false;
    uint8_t neighbour[kPageSize];
    if (touchedByOperation(bag, offset)) {
        if (listed(bag.cache.taken, offset) || listed(bag.cache.freed, page) ||
            !readPage(bag, offset, neighbour)) {
            return false;
        }
    } else if (!readDirect(bag, offset, neighbour, sizeof neighbour)) {
        return false;
    }
    return (get16(neighbour + kPageAttributes) & ~kAttrLeaf) == 0 &&
           get32(neighbour + linkOffset) == page;
}

// Whether the page at the head of the free list may be handed out: a page of this file, not
// one the operation in progress uses, not a root (roots are never freed), whose link leads to
// another page of the file or ends the list, and that is not still linked into a level of a
// tree (its left neighbour, and its right one when it has one, pointing back at it). A list
// that breaks any of this is damaged: handing its head out would overwrite a page in use.
bool usableFreePage(Bag& bag, uint32_t offset, const uint8_t* page) {
    const uint32_t next = get32(page + kPageLeft);
    const uint32_t right = get32(page + kPageRight);
    if (!inFile(bag, offset) || (get16(page + kPageAttributes) & ~kAttrLeaf) != 0) return false;
    if (next != 0 && (!inFile(bag, next) || next == offset)) return false;
    const bool linked = next != 0 && linksBack(bag, next, kPageRight, offset) &&
                        (right == kNoPage || linksBack(bag, right, kPageLeft, offset));
    return !linked;
}

}  // namespace

uint32_t allocatePage(Bag& bag, const std::vector<uint32_t>* inUse) {
    uint8_t head[kPageSize];
    if (!readFileHeader(bag, head)) return 0;
    const uint32_t freeHead = get32(head + kHdrFreeList);
    if (freeHead != 0) {
        if (!isPageOffset(freeHead)) return 0;
        if (inUse != nullptr && dbf::usedElsewhere(*inUse, freeHead)) return 0;
        if (touchedByOperation(bag, freeHead) && !listed(bag.cache.freed, freeHead)) return 0;
        uint8_t page[kPageSize];
        if (!readPage(bag, freeHead, page) || !usableFreePage(bag, freeHead, page)) return 0;
        std::memcpy(head + kHdrFreeList, page + kPageLeft, 4);
        if (!changeFileHeader(bag, head)) return 0;
        bag.cache.taken.push_back(freeHead);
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
    bag.cache.taken.push_back(result);
    return result;
}

bool freePage(Bag& bag, uint32_t offset) {
    uint8_t head[kPageSize];
    uint8_t page[kPageSize];
    if (!readFileHeader(bag, head) || !readPage(bag, offset, page)) return false;
    std::memcpy(page + kPageLeft, head + kHdrFreeList, 4);
    // The old right link goes, so that the page cannot pass for one still linked into a level.
    // A zero page (the spare one of a growth or a build's padding) has none: it stays a zero
    // page but for its free-list link.
    if (get32(page + kPageRight) != 0) put32(page + kPageRight, kNoPage);
    if (!writePage(bag, offset, page)) return false;
    bag.cache.freed.push_back(offset);
    put32(head + kHdrFreeList, offset);
    return changeFileHeader(bag, head);
}

}  // namespace cf::cdx
