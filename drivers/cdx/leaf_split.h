// Splitting pages in two, shared by key insertion and key deletion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/cdx/tag_tree.h"

namespace cf::cdx {

// The leaf at the cursor's leaf level (offset `offset`) holds too many keys for one page:
// `all` is its whole content. The first h keys stay, the rest go to a new page (a root leaf
// moves both parts to new pages and becomes an interior root). h is moved away from
// `preferred` only as far as needed for both parts to fit. False when no split fits or a
// page failed.
bool splitLeaf(TagTree& tree, uint32_t offset, const Leaf& all, size_t preferred);

// In the interior page at stack level `level`, the entry of the child that was split takes
// the first part's greatest key and a new entry for the second part follows it; a page that
// overflows hands its last entry to its right sibling when that has room, else splits, up to
// a new root.
bool insertEntry(TagTree& tree, size_t level, const uint8_t* firstKey, uint32_t firstRec,
                 const uint8_t* newKey, uint32_t newRec, uint32_t newChild);

// The leaf's keys from..to-1, with its parameters.
Leaf sliceLeaf(const Leaf& all, size_t from, size_t to);

}  // namespace cf::cdx
