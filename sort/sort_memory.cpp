#include "sort/sort_memory.h"

#include <algorithm>
#include <cstdlib>

#include "engine/termination.h"
#include "platform/large_memory.h"
#include "sort/sort_engine.h"

namespace cf {
namespace {

// Number of the allocation that is to fail, counted down; 0 when none is.
uint64_t allocationsUntilFailure = 0;

constexpr uint32_t kMemoryExhausted = 5304;

void countAllocation() {
    if (allocationsUntilFailure != 0 && --allocationsUntilFailure == 0) {
        internalError(kMemoryExhausted);
    }
}

// Block pieces start small, so that a sort of a few records takes little, and double up to
// this size.
constexpr size_t kFirstPieceBytes = 64 * 1024;
constexpr size_t kLargestPieceBytes = 8 * platform::kLargeMemoryUnit;
// Blocks start on a cache line of their own.
constexpr size_t kBlockAlignment = 64;

size_t roundUp(size_t bytes, size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

size_t pieceHeaderBytes() {
    return roundUp(sizeof(SortMemoryPiece), kBlockAlignment);
}

// Under the address sanitizer every block is a piece of its own, so that a slip past a
// block's end is caught as it would be with one allocation per block.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPiecePerBlock = true;
#else
constexpr bool kPiecePerBlock = false;
#endif

SortMemoryPiece* newPiece(const SortContext& context, size_t blockBytes) {
    size_t bytes = pieceHeaderBytes() + blockBytes;
    if (!kPiecePerBlock) {
        const size_t wanted = context.blockPieces == nullptr
                                  ? kFirstPieceBytes
                                  : std::min(context.blockPieces->bytes * 2, kLargestPieceBytes);
        bytes = std::max(bytes, wanted);
        bytes = roundUp(
            bytes, bytes >= platform::kLargeMemoryUnit ? platform::kLargeMemoryUnit : size_t{4096});
    }
    void* memory = platform::mapLargeMemory(bytes);
    if (!memory) internalError(kMemoryExhausted);
    auto* piece = static_cast<SortMemoryPiece*>(memory);
    piece->next = context.blockPieces;
    piece->bytes = bytes;
    piece->used = pieceHeaderBytes();
    return piece;
}

}  // namespace

void* sortAllocateBlock(SortContext& context, size_t bytes) {
    countAllocation();
    const size_t taken = roundUp(bytes, kBlockAlignment);
    SortMemoryPiece* piece = context.blockPieces;
    if (piece == nullptr || piece->bytes - piece->used < taken) {
        piece = newPiece(context, taken);
        context.blockPieces = piece;
    }
    void* block = reinterpret_cast<uint8_t*>(piece) + piece->used;
    piece->used += taken;
    return block;
}

void sortReleaseBlocks(SortContext& context) {
    SortMemoryPiece* piece = context.blockPieces;
    while (piece != nullptr) {
        SortMemoryPiece* next = piece->next;
        platform::unmapLargeMemory(piece, piece->bytes);
        piece = next;
    }
    context.blockPieces = nullptr;
}

void* sortAllocate(size_t bytes) {
    countAllocation();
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
