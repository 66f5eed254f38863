// One block of the sort: recordsPerBlock record slots in one piece of memory.
//
//   count                      records held (2 bytes)
//   index[recordsPerBlock]     slot numbers: the first count give the records in ascending
//                              order, the rest are the free slots
//   slots[recordsPerBlock]     the records, recordSize bytes each
//
// Inserting moves index entries, never records. The block's maximum is the record of its
// last used index entry; the block list keeps a copy of it.
#pragma once

#include <cstdint>

#include "sort/sort_engine.h"

namespace cf {

struct SortBlock {
    uint16_t count;
};

// An empty block; every slot free. Its memory is the context's until the sort ends.
SortBlock* newSortBlock(SortContext& context);

inline uint16_t* blockIndex(SortBlock* block) {
    return reinterpret_cast<uint16_t*>(block + 1);
}
inline const uint16_t* blockIndex(const SortBlock* block) {
    return reinterpret_cast<const uint16_t*>(block + 1);
}

// The record at a position of the block's order.
inline const uint8_t* blockRecord(const SortContext& context, const SortBlock* block,
                                  uint16_t position) {
    const uint8_t* slots =
        reinterpret_cast<const uint8_t*>(blockIndex(block) + context.recordsPerBlock);
    return slots + size_t{blockIndex(block)[position]} * context.recordSize;
}

inline const uint8_t* blockMaximum(const SortContext& context, const SortBlock* block) {
    return blockRecord(context, block, static_cast<uint16_t>(block->count - 1));
}

inline bool blockFull(const SortContext& context, const SortBlock* block) {
    return block->count >= context.recordsPerBlock;
}

// Opens a place at position (0 to count) in a block that is not full and answers the free
// slot given to it, for the caller to copy the record into.
uint8_t* blockInsert(const SortContext& context, SortBlock* block, uint16_t position);

// Gives up the block's last record; its slot becomes the next free one, so the record's
// bytes stay readable until the next insertion.
inline void blockDropLast(SortBlock* block) {
    --block->count;
}

// The position of the first record of the block greater than record (count when none is),
// so that equal records stay before it.
uint16_t blockUpperBound(const SortContext& context, const SortBlock* block, const uint8_t* record);

}  // namespace cf
