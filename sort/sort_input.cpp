// The input buffer: sorting it in and emptying it.
#include "sort/sort_engine.h"
#include "sort/sort_insert.h"

namespace cf {

Status __sortSort(SortContext* context) {
    if (!sortInputUsable(*context)) return kFailure;
    insertPendingInput(*context);
    return kSuccess;
}

Status __sortAdvance(SortContext* context) {
    if (!sortInputUsable(*context)) return kFailure;
    insertPendingInput(*context);
    context->inputCount = 0;
    context->inputSorted = 0;
    return kSuccess;
}

}  // namespace cf
