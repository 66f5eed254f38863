#include "sort/sort_memory.h"

#include <cstdlib>

#include "engine/termination.h"

namespace cf {
namespace {

// Number of the allocation that is to fail, counted down; 0 when none is.
uint64_t allocationsUntilFailure = 0;

constexpr uint32_t kMemoryExhausted = 5304;

}  // namespace

void* sortAllocate(size_t bytes) {
    if (allocationsUntilFailure != 0 && --allocationsUntilFailure == 0) {
        internalError(kMemoryExhausted);
    }
    void* memory = std::calloc(1, bytes == 0 ? 1 : bytes);
    if (!memory) internalError(kMemoryExhausted);
    return memory;
}

void sortRelease(void* memory) {
    std::free(memory);
}

void failSortAllocationForTesting(uint64_t n) {
    allocationsUntilFailure = n;
}

}  // namespace cf
