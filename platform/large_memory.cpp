#include "platform/large_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace cf::platform {

// Under the address sanitizer the pieces come from the C library, which the sanitizer
// watches: a slip past a piece's end is caught there.
#if defined(__SANITIZE_ADDRESS__)

void* mapLargeMemory(size_t bytes) {
    return std::calloc(1, bytes == 0 ? 1 : bytes);
}

void unmapLargeMemory(void* memory, size_t) {
    std::free(memory);
}

#else

void* mapLargeMemory(size_t bytes) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    // Only advice: where huge pages are not to be had the piece still works with small ones.
    if (bytes >= kLargeMemoryUnit) madvise(memory, bytes, MADV_HUGEPAGE);
    return memory;
}

void unmapLargeMemory(void* memory, size_t bytes) {
    if (memory != nullptr) munmap(memory, bytes);
}

#endif

}  // namespace cf::platform
