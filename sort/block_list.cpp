/*
 * Keeps a sort's blocks in record order through three parallel arrays in the context: block
 * pointers, copies of their maxima and, for the index layouts, those maxima as numbers. A search
 * reads only the copies and numbers, so whoever changes a block's greatest record must refresh its
 * entry before the next search. Insertion shifts the three arrays together, and entry i has to
 * mean the same block in each.
 */
#include "sort/block_list.h"

#include <cstring>

#include "sort/key_prefix.h"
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
    auto* prefixes = static_cast<uint64_t*>(sortAllocate(capacity * sizeof(uint64_t)));
    // On the first growth the old arrays are still null, and memcpy must not be given null
    // pointers, even for zero bytes.
    if (context.blockCount != 0) {
        std::memcpy(blocks, context.blocks, context.blockCount * sizeof(SortBlock*));
        std::memcpy(maxima, context.maxima, context.blockCount * context.recordSize);
        std::memcpy(prefixes, context.maximumPrefixes, context.blockCount * sizeof(uint64_t));
    }
    sortRelease(context.blocks);
    sortRelease(context.maxima);
    sortRelease(context.maximumPrefixes);
    context.blocks = blocks;
    context.maxima = maxima;
    context.maximumPrefixes = prefixes;
    context.blockCapacity = capacity;
}

}  // namespace

SortBlock* insertSortBlock(SortContext& context, size_t position) {
    if (context.blockCount == context.blockCapacity) growBlockList(context);
    SortBlock* block = newSortBlock(context);
    const size_t after = context.blockCount - position;
    // The ranges overlap, hence memmove. With 5 blocks and position 2, after is 3 and entries 2 to
    // 4 move to 3 to 5.
    std::memmove(context.blocks + position + 1, context.blocks + position,
                 after * sizeof(SortBlock*));
    std::memmove(maximumOf(context, position + 1), maximumOf(context, position),
                 after * context.recordSize);
    std::memmove(context.maximumPrefixes + position + 1, context.maximumPrefixes + position,
                 after * sizeof(uint64_t));
    // The maximum and prefix at position are still those from before the shift; they describe the
    // new block only once it holds a record and refreshBlockMaximum has run.
    context.blocks[position] = block;
    ++context.blockCount;
    return block;
}

void releaseBlockList(SortContext& context) {
    sortReleaseBlocks(context);
    sortRelease(context.blocks);
    sortRelease(context.maxima);
    sortRelease(context.maximumPrefixes);
    context.blocks = nullptr;
    context.maxima = nullptr;
    context.maximumPrefixes = nullptr;
    // Count and capacity both at zero make the next insertion allocate fresh arrays.
    context.blockCount = 0;
    context.blockCapacity = 0;
}

void refreshBlockMaximum(SortContext& context, size_t position) {
    // The block must hold a record: with a count of 0, the position count - 1 would wrap to 65535.
    const uint8_t* maximum = blockMaximum(context, context.blocks[position]);
    std::memcpy(maximumOf(context, position), maximum, context.recordSize);
    if (hasKeyPrefix(context)) context.maximumPrefixes[position] = keyPrefix(context, maximum);
}

void refreshMaximumPrefixes(SortContext& context) {
    if (!hasKeyPrefix(context)) return;
    for (size_t i = 0; i < context.blockCount; ++i) {
        // An empty block has no maximum to make a number from.
        if (context.blocks[i]->count != 0)
            context.maximumPrefixes[i] = keyPrefix(context, copiedMaximum(context, i));
    }
}

namespace {

// The search for a block of a sort whose comparison has key prefixes: the numbers decide
// where they differ, the records where they are equal.
size_t findByPrefix(const SortContext& context, const uint8_t* record, size_t last) {
    const uint64_t prefix = keyPrefix(context, record);
    const uint64_t* prefixes = context.maximumPrefixes;
    const auto below = [&](size_t position) {  // record < maximum of the block at position
        const uint64_t p = prefixes[position];
        if (prefix != p) return prefix < p;
        return compareRecords(context, record, copiedMaximum(context, position)) < 0;
    };
    // The last block takes whatever no earlier block does, so its own maximum is never compared.
    if (last == 0 || !below(last - 1)) return last;
    size_t low = 0;
    size_t high = last;
    // Blocks before low have maxima not above record; the one at high has a greater one. For
    // maxima 10, 20, 20, 30 and record 20, low goes to 3 and stays, so an equal record lands after
    // its equals.
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (below(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

}  // namespace

size_t findSortBlock(const SortContext& context, const uint8_t* record) {
    // Only the first block of a sort without records is ever empty.
    const size_t last = context.blockCount - 1;
    if (hasKeyPrefix(context)) return findByPrefix(context, record, last);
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
