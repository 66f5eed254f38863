#include "sort/block_list.h"

#include <cstring>

#include "sort/record_compare.h"
#include "sort/sort_block.h"
#include "sort/sort_memory.h"

namespace cf {
namespace {

uint8_t* maximumOf(SortContext& context, size_t position) {
    return context.maxima + position * context.recordSize;
}

void growBlockList(SortContext& context) {
    const size_t capacity = context.blockCapacity + kSortBlockListStep;
    auto* blocks = static_cast<SortBlock**>(sortAllocate(capacity * sizeof(SortBlock*)));
    auto* maxima = static_cast<uint8_t*>(sortAllocate(capacity * context.recordSize));
    if (context.blockCount != 0) {
        std::memcpy(blocks, context.blocks, context.blockCount * sizeof(SortBlock*));
        std::memcpy(maxima, context.maxima, context.blockCount * context.recordSize);
    }
    sortRelease(context.blocks);
    sortRelease(context.maxima);
    context.blocks = blocks;
    context.maxima = maxima;
    context.blockCapacity = capacity;
}

}  // namespace

SortBlock* insertSortBlock(SortContext& context, size_t position) {
    if (context.blockCount == context.blockCapacity) growBlockList(context);
    SortBlock* block = newSortBlock(context);
    const size_t after = context.blockCount - position;
    std::memmove(context.blocks + position + 1, context.blocks + position,
                 after * sizeof(SortBlock*));
    std::memmove(maximumOf(context, position + 1), maximumOf(context, position),
                 after * context.recordSize);
    context.blocks[position] = block;
    ++context.blockCount;
    return block;
}

void releaseBlockList(SortContext& context) {
    for (size_t i = 0; i < context.blockCount; ++i)
        releaseSortBlock(context.blocks[i]);
    sortRelease(context.blocks);
    sortRelease(context.maxima);
    context.blocks = nullptr;
    context.maxima = nullptr;
    context.blockCount = 0;
    context.blockCapacity = 0;
}

void refreshBlockMaximum(SortContext& context, size_t position) {
    std::memcpy(maximumOf(context, position), blockMaximum(context, context.blocks[position]),
                context.recordSize);
}

size_t findSortBlock(const SortContext& context, const uint8_t* record) {
    // Only the first block of a sort without records is ever empty.
    const size_t last = context.blockCount - 1;
    // Records that arrive in ascending order belong to the last block: one comparison
    // answers what the search would.
    if (last == 0 || compareRecords(context, record, copiedMaximum(context, last - 1)) >= 0)
        return last;
    size_t low = 0;
    size_t high = last;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (compareRecords(context, record, copiedMaximum(context, middle)) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

}  // namespace cf
