#include "sort/sort_insert.h"

#include <cstring>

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

}  // namespace

// A full block passes one record on to the block after it, which takes it at its front: the
// following block when it has room, else a new block placed right after the full one. Each
// insertion thus costs two binary searches and a shift of at most recordsPerBlock slot
// numbers, and a record moves between blocks by one place at a time.
void insertSortRecord(SortContext& context, const uint8_t* record) {
    const size_t size = context.recordSize;
    const size_t chosen = findSortBlock(context, record);
    SortBlock* block = context.blocks[chosen];
    const uint16_t position = placedLast(context, chosen, record)
                                  ? block->count
                                  : blockUpperBound(context, block, record);
    ++context.recordCount;
    if (!blockFull(context, block)) {
        const bool last = position == block->count;
        std::memcpy(blockInsert(context, block, position), record, size);
        if (last) refreshBlockMaximum(context, chosen);
        return;
    }
    const size_t next = chosen + 1;
    SortBlock* overflow = next < context.blockCount && !blockFull(context, context.blocks[next])
                              ? context.blocks[next]
                              : insertSortBlock(context, next);
    const bool overflowWasEmpty = overflow->count == 0;
    if (position == block->count) {
        // Greater than or equal to everything so far: the block was the last one.
        std::memcpy(blockInsert(context, overflow, 0), record, size);
    } else {
        std::memcpy(blockInsert(context, overflow, 0), blockMaximum(context, block), size);
        blockDropLast(block);
        std::memcpy(blockInsert(context, block, position), record, size);
        refreshBlockMaximum(context, chosen);
    }
    if (overflowWasEmpty) refreshBlockMaximum(context, next);
}

void insertPendingInput(SortContext& context) {
    while (context.inputSorted < context.inputCount) {
        insertSortRecord(context, context.input + size_t{context.inputSorted} * context.recordSize);
        ++context.inputSorted;
    }
}

}  // namespace cf
