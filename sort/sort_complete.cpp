// Handing the sorted records out.
#include "sort/sort_block.h"
#include "sort/sort_engine.h"
#include "sort/sort_insert.h"

namespace cf {

Status __sortComplete(SortContext* context, uint16_t /*blockSize*/, const SortCallback& callback) {
    if (!sortInputUsable(*context)) return kFailure;
    // Records counted since the last sort must be in the blocks before the walk starts, or they
    // would be missing from the output.
    insertPendingInput(*context);
    // Blocks are already ordered among themselves, so no merge is needed.
    for (size_t b = 0; b < context->blockCount; ++b) {
        const SortBlock* block = context->blocks[b];
        for (uint16_t position = 0; position < block->count; ++position) {
            const Status status = callback(blockRecord(*context, block, position));
            if (status != kSuccess) return status;
        }
    }
    return kSuccess;
}

}  // namespace cf
