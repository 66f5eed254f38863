// The memory of the sort engine. Every record stays in memory, so running out of it is
// expected on huge sorts: it ends the program with unrecoverable internal error 5304 instead
// of a crash.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cf {

// Zero-filled memory; never null.
void* sortAllocate(size_t bytes);
// Null is ignored.
void sortRelease(void* memory);

// Test seam: the n-th allocation from now on (1 is the next one) fails as if memory were
// exhausted; 0 lets every allocation through again.
void failSortAllocationForTesting(uint64_t n);

}  // namespace cf
