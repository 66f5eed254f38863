#include "sort/sort_block.h"

#include <cstring>

#include "sort/record_compare.h"
#include "sort/sort_memory.h"

namespace cf {
namespace {

// The record in the middle of positions low to high (high excluded), as the search probes it.
uint16_t middleOf(uint16_t low, uint16_t high) {
    return static_cast<uint16_t>(low + (high - low) / 2);
}

}  // namespace

SortBlock* newSortBlock(SortContext& context) {
    const size_t slots = context.recordsPerBlock;
    const size_t bytes = sizeof(SortBlock) + slots * sizeof(uint16_t) + slots * context.recordSize;
    auto* block = static_cast<SortBlock*>(sortAllocateBlock(context, bytes));
    block->count = 0;
    uint16_t* index = blockIndex(block);
    for (size_t i = 0; i < slots; ++i)
        index[i] = static_cast<uint16_t>(i);
    return block;
}

uint8_t* blockInsert(const SortContext& context, SortBlock* block, uint16_t position) {
    uint16_t* index = blockIndex(block);
    const uint16_t freeSlot = index[block->count];
    std::memmove(index + position + 1, index + position,
                 size_t{static_cast<uint16_t>(block->count - position)} * sizeof(uint16_t));
    index[position] = freeSlot;
    ++block->count;
    uint8_t* slots = reinterpret_cast<uint8_t*>(index + context.recordsPerBlock);
    return slots + size_t{freeSlot} * context.recordSize;
}

uint16_t blockUpperBound(const SortContext& context, const SortBlock* block,
                         const uint8_t* record) {
    uint16_t low = 0;
    uint16_t high = block->count;
    while (low < high) {
        const uint16_t middle = middleOf(low, high);
        // The next probe is one of two records of a block that is seldom in the cache; asking
        // for both while this one is compared overlaps their memory latency with the work.
        if (middle > low) __builtin_prefetch(blockRecord(context, block, middleOf(low, middle)));
        if (high - middle > 1)
            __builtin_prefetch(
                blockRecord(context, block, middleOf(static_cast<uint16_t>(middle + 1), high)));
        if (compareRecords(context, record, blockRecord(context, block, middle)) < 0)
            high = middle;
        else
            low = static_cast<uint16_t>(middle + 1);
    }
    return low;
}

}  // namespace cf
