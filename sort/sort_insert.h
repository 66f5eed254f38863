// Insertion of records into the block list.
#pragma once

#include <cstdint>

#include "sort/sort_engine.h"

namespace cf {

// Places one record after every record less than or equal to it.
void insertSortRecord(SortContext& context, const uint8_t* record);

// Whether the context holds a sort whose input buffer can be read: a count above the
// buffer's room means the caller wrote past it.
inline bool sortInputUsable(const SortContext& context) {
    return context.blocks && context.inputCount <= context.recordsPerBlock;
}

// Inserts the records of the input buffer from inputSorted to inputCount, in buffer order.
// The input must be usable.
void insertPendingInput(SortContext& context);

}  // namespace cf
