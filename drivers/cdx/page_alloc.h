// Page allocation and the free-page list. The list's head is in the file header (offset 4);
// each free page holds the next one's offset in its bytes 4 to 7 (0 ends the list). When the
// list is empty the file grows by two pages: the first is the result, the second goes onto
// the list at once.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/cdx/bag.h"

namespace cf::cdx {

// Inside a cache bracket. Answers the offset of a page the caller will fill completely, or 0
// when the file cannot grow or the free list's head is no free page of this file: past its
// end, one of `inUse` (the pages that other structures of the bag use, see pagesUsedBeside),
// or a page still linked into a level of a tree.
uint32_t allocatePage(Bag& bag, const std::vector<uint32_t>* inUse = nullptr);
// Inside a cache bracket. False when the page or the file header cannot be read or written.
bool freePage(Bag& bag, uint32_t offset);

// The file size rounded up to whole pages: where the next appended page goes.
uint64_t pageAlignedEnd(Bag& bag);

}  // namespace cf::cdx
