/*
 * Hands a failed step's number to internalError; kSuccess passes through.
 */
#include "sort/sort_failures.h"

#include "engine/termination.h"

namespace cf {

void checkSortStep(Status status, SortStep step) {
    if (status != kSuccess) internalError(static_cast<uint32_t>(step));
}

}  // namespace cf
