// The searches of several input records at once. Each search of a sort mostly waits on memory:
// the records it probes lie in blocks that are seldom in the cache. Searching a group of
// records side by side, one probe of each per round with the next probe of every record asked
// for ahead, lets those waits overlap. The searches read the blocks as they are; the caller
// inserts the records one after the other and searches again for any record whose block was
// changed by an earlier record of the group, so the result is the one that searching right
// before each insertion gives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sort/sort_engine.h"

namespace cf {

// Records searched side by side.
inline constexpr size_t kSortSearchGroup = 16;

// Where one record goes: the block that takes it, the block's place in the list when the
// search ran, and the position in the block after every record less than or equal to it.
struct SortPlace {
    SortBlock* block = nullptr;
    size_t chosen = 0;
    uint16_t position = 0;
};

// The place of each of count (at most kSortSearchGroup) records lying one after the other at
// records, as one search of the block list and one of the chosen block give it.
void locateSortRecords(const SortContext& context, const uint8_t* records, size_t count,
                       SortPlace* places);

// The place of one record in the list as it is now.
SortPlace locateSortRecord(const SortContext& context, const uint8_t* record);

}  // namespace cf
