#include "sort/sort_insert.h"

#include <algorithm>
#include <cstring>

#include "sort/block_list.h"
#include "sort/group_search.h"
#include "sort/sort_block.h"

namespace cf {
namespace {

// What the insertions of one group changed so far: the blocks that gained or lost records,
// and the places in the list where new blocks went in.
struct GroupChanges {
    SortBlock* blocks[2 * kSortSearchGroup];
    size_t blockCount = 0;
    size_t newBlockAt[kSortSearchGroup];
    size_t newBlockCount = 0;

    bool changed(const SortBlock* block) const {
        return std::find(blocks, blocks + blockCount, block) != blocks + blockCount;
    }
};

// A full block passes one record on to the block after it, which takes it at its front: the
// following block when it has room, else a new block placed right after the full one. Each
// insertion thus costs two binary searches and a shift of at most recordsPerBlock slot
// numbers, and a record moves between blocks by one place at a time.
void insertAt(SortContext& context, const uint8_t* record, const SortPlace& place,
              GroupChanges& changes) {
    const size_t size = context.recordSize;
    const size_t chosen = place.chosen;
    SortBlock* block = place.block;
    const uint16_t position = place.position;
    ++context.recordCount;
    changes.blocks[changes.blockCount++] = block;
    if (!blockFull(context, block)) {
        const bool last = position == block->count;
        std::memcpy(blockInsert(context, block, position), record, size);
        if (last) refreshBlockMaximum(context, chosen);
        return;
    }
    const size_t next = chosen + 1;
    SortBlock* overflow = nullptr;
    if (next < context.blockCount && !blockFull(context, context.blocks[next])) {
        overflow = context.blocks[next];
    } else {
        overflow = insertSortBlock(context, next);
        changes.newBlockAt[changes.newBlockCount++] = next;
    }
    changes.blocks[changes.blockCount++] = overflow;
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

// Whether a place found before the earlier insertions of the group still holds, moved to the
// block's present place in the list. A record's block is the first one whose maximum is
// greater than the record; insertions into other blocks only lower the maxima of blocks
// before it or add blocks whose maximum is one of those, so the choice stands as long as the
// block itself was not changed.
bool stillHolds(const SortContext& context, SortPlace& place, const GroupChanges& changes) {
    if (changes.changed(place.block)) return false;
    for (size_t i = 0; i < changes.newBlockCount; ++i)
        if (changes.newBlockAt[i] <= place.chosen) ++place.chosen;
    return place.chosen < context.blockCount && context.blocks[place.chosen] == place.block;
}

}  // namespace

void insertSortRecord(SortContext& context, const uint8_t* record) {
    GroupChanges changes;
    insertAt(context, record, locateSortRecord(context, record), changes);
}

// Searching side by side pays when the records of a group go to different blocks. When they
// keep meeting in the same blocks (keys of few distinct values, say) most of them must be
// searched again, and the records are then searched for one at a time for a while.
constexpr uint32_t kSearchAloneRecords = 4096;

void insertPendingInput(SortContext& context) {
    const size_t size = context.recordSize;
    while (context.inputSorted < context.inputCount) {
        const size_t count =
            std::min(kSortSearchGroup, size_t{context.inputCount} - context.inputSorted);
        const uint8_t* records = context.input + size_t{context.inputSorted} * size;
        if (context.searchAlone != 0) {
            for (size_t i = 0; i < count; ++i) {
                GroupChanges changes;
                const uint8_t* record = records + i * size;
                insertAt(context, record, locateSortRecord(context, record), changes);
            }
            context.inputSorted = static_cast<uint16_t>(context.inputSorted + count);
            context.searchAlone -= std::min<uint32_t>(context.searchAlone, count);
            continue;
        }
        SortPlace places[kSortSearchGroup];
        locateSortRecords(context, records, count, places);
        GroupChanges changes;
        size_t searchedAgain = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* record = records + i * size;
            SortPlace place = places[i];
            if (!stillHolds(context, place, changes)) {
                place = locateSortRecord(context, record);
                ++searchedAgain;
            }
            insertAt(context, record, place, changes);
            ++context.inputSorted;
        }
        if (searchedAgain * 4 > count) context.searchAlone = kSearchAloneRecords;
    }
}

}  // namespace cf
