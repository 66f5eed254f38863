// The ordered list of blocks: every record of a block is less than or equal to every record
// of the blocks after it, and equal records keep their input order across blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sort/sort_engine.h"

namespace cf {

// A new empty block placed at position (0 to blockCount) of the list; the list grows by
// kSortBlockListStep entries when full.
SortBlock* insertSortBlock(SortContext& context, size_t position);

void releaseBlockList(SortContext& context);

// The list's copy of the maximum of the block at position (unset while that block is empty).
inline const uint8_t* copiedMaximum(const SortContext& context, size_t position) {
    return context.maxima + position * context.recordSize;
}

// Copies the greatest record of the block at position into the list's maxima.
void refreshBlockMaximum(SortContext& context, size_t position);
// Makes every maximum's key prefix anew (the comparison changed).
void refreshMaximumPrefixes(SortContext& context);

// The block that takes record: the first block whose maximum is greater than record, else
// the last block (an empty block when the sort holds no records yet).
size_t findSortBlock(const SortContext& context, const uint8_t* record);

}  // namespace cf
