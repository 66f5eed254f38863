#include "sort/group_search.h"

#include "sort/block_list.h"
#include "sort/record_compare.h"
#include "sort/sort_block.h"

namespace cf {
namespace {

// Whether record goes after every record of the chosen block. Only the last block can take
// records greater than its maximum; the copy of that maximum is at hand, so records arriving
// in ascending order skip the search in the block.
bool placedLast(const SortContext& context, size_t chosen, const uint8_t* record) {
    const SortBlock* block = context.blocks[chosen];
    return chosen == context.blockCount - 1 && block->count != 0 &&
           compareRecords(context, record, copiedMaximum(context, chosen)) >= 0;
}

uint16_t middleOf(uint16_t low, uint16_t high) {
    return static_cast<uint16_t>(low + (high - low) / 2);
}

// Asks for the block's count and the lines of its index array that the first probes read
// (the middle and the quarters; the count is not known yet). Asking for the whole array
// fills the processor's queue of misses with lines that the search mostly never reads.
void prefetchIndex(const SortContext& context, const SortBlock* block) {
    const auto* bytes = reinterpret_cast<const char*>(block);
    const size_t index = sizeof(SortBlock);
    const size_t half = size_t{context.recordsPerBlock} / 2 * sizeof(uint16_t);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + index + half / 2);
    __builtin_prefetch(bytes + index + half);
    __builtin_prefetch(bytes + index + half + half / 2);
}

// One search in a block: the range of positions still open, and the probe asked for.
struct BlockSearch {
    uint16_t low = 0;
    uint16_t high = 0;
    uint16_t middle = 0;
};

}  // namespace

SortPlace locateSortRecord(const SortContext& context, const uint8_t* record) {
    SortPlace place;
    place.chosen = findSortBlock(context, record);
    place.block = context.blocks[place.chosen];
    place.position = placedLast(context, place.chosen, record)
                         ? place.block->count
                         : blockUpperBound(context, place.block, record);
    return place;
}

void locateSortRecords(const SortContext& context, const uint8_t* records, size_t count,
                       SortPlace* places) {
    const size_t size = context.recordSize;
    BlockSearch searches[kSortSearchGroup];
    size_t open[kSortSearchGroup];
    size_t openCount = 0;
    // The block list's maxima are at hand; the blocks seldom are, so all of them are asked for
    // before the first is read.
    // Records arriving in ascending order go after the last block's records: that block is at
    // hand and needs no search.
    bool last[kSortSearchGroup];
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* record = records + i * size;
        SortPlace& place = places[i];
        place.chosen = findSortBlock(context, record);
        place.block = context.blocks[place.chosen];
        last[i] =
            place.chosen == context.blockCount - 1 && placedLast(context, place.chosen, record);
        if (!last[i]) prefetchIndex(context, place.block);
    }
    for (size_t i = 0; i < count; ++i) {
        SortPlace& place = places[i];
        if (last[i]) {
            place.position = place.block->count;
            continue;
        }
        BlockSearch& search = searches[i];
        search.high = place.block->count;
        if (search.low < search.high) {
            search.middle = middleOf(search.low, search.high);
            __builtin_prefetch(blockRecord(context, place.block, search.middle));
        }
        open[openCount++] = i;
    }
    // Every round compares each open search with its probe, which the round before asked
    // for, and asks for the next one.
    while (openCount != 0) {
        size_t still = 0;
        for (size_t k = 0; k < openCount; ++k) {
            const size_t i = open[k];
            BlockSearch& search = searches[i];
            const SortBlock* block = places[i].block;
            if (search.low < search.high) {
                if (compareRecords(context, records + i * size,
                                   blockRecord(context, block, search.middle)) < 0)
                    search.high = search.middle;
                else
                    search.low = static_cast<uint16_t>(search.middle + 1);
            }
            if (search.low < search.high) {
                search.middle = middleOf(search.low, search.high);
                __builtin_prefetch(blockRecord(context, block, search.middle));
                open[still++] = i;
            } else {
                places[i].position = search.low;
            }
        }
        openCount = still;
    }
}

}  // namespace cf
