// The memory of the sort engine. Every record stays in memory, so running out of it is
// expected on huge sorts: it ends the program with unrecoverable internal error 5304 instead
// of a crash.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cf {

struct SortContext;

// Zero-filled memory; never null.
void* sortAllocate(size_t bytes);
// Null is ignored.
void sortRelease(void* memory);

// Memory for one block of the sort's block list, counted by the test seam like any other
// allocation. Blocks are only released all together, when the sort ends, so they are cut
// one after another from large pieces that the context keeps: a sort of millions of records
// then makes a few dozen pieces instead of a block allocation each, and the pieces come
// from the system already zero-filled instead of being cleared again. Never null.
void* sortAllocateBlock(SortContext& context, size_t bytes);
// Releases every piece of the context's blocks.
void sortReleaseBlocks(SortContext& context);

// Test seam: the n-th allocation from now on (1 is the next one) fails as if memory were
// exhausted; 0 lets every allocation through again.
void failSortAllocationForTesting(uint64_t n);

}  // namespace cf
