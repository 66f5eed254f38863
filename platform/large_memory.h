// Memory in large pieces straight from the system, for work that holds thousands or millions
// of small things at once (the blocks of the record sort, the pages that the index drivers
// keep). The system zero-fills the pages as they are first touched, and gives huge pages
// where it can, so that filling a few hundred megabytes takes a few hundred page faults
// instead of tens of thousands.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace cf::platform {

// The size that large pieces are best made a multiple of (a huge page).
inline constexpr size_t kLargeMemoryUnit = 2 * 1024 * 1024;

// Zero-filled memory of the given size, or nullptr when the system has none to give.
void* mapLargeMemory(size_t bytes);
// Gives back a piece that mapLargeMemory made, with the size it was asked for.
void unmapLargeMemory(void* memory, size_t bytes);

// Objects of one type made in pools of large memory and taken back for use again: the first
// pool holds 64, each further one twice the one before up to a huge page's worth, so that
// thousands of objects take a few dozen pieces of memory. Every pool goes with the object
// pool; objects handed out must not be used after that.
template <class T>
class LargeMemoryPool {
public:
    LargeMemoryPool() = default;
    ~LargeMemoryPool() {
        for (const Piece& piece : pieces_)
            unmapLargeMemory(piece.memory, piece.bytes);
    }
    LargeMemoryPool(const LargeMemoryPool&) = delete;
    LargeMemoryPool& operator=(const LargeMemoryPool&) = delete;

    // An object made once, default-initialised; one given back comes as it was given back.
    // Throws std::bad_alloc when the system has no memory to give.
    T* take() {
        if (spare_.empty()) grow();
        T* object = spare_.back();
        spare_.pop_back();
        return object;
    }
    void giveBack(T* object) { spare_.push_back(object); }
    // Objects made and not handed out.
    size_t spareCount() const { return spare_.size(); }

private:
    static constexpr size_t kFirstCount = 64;
    static constexpr size_t kLargestCount = kLargeMemoryUnit / sizeof(T);

    struct Piece {
        void* memory;
        size_t bytes;
        size_t count;
    };

    void grow() {
        const size_t count =
            pieces_.empty() ? kFirstCount : std::min(pieces_.back().count * 2, kLargestCount);
        // The largest pieces take a huge page whole.
        const size_t bytes = count == kLargestCount ? kLargeMemoryUnit : count * sizeof(T);
        void* memory = mapLargeMemory(bytes);
        if (memory == nullptr) throw std::bad_alloc();
        pieces_.push_back({memory, bytes, count});
        T* objects = static_cast<T*>(memory);
        spare_.reserve(spare_.size() + count);
        for (size_t i = count; i-- > 0;)
            spare_.push_back(new (objects + i) T);
    }

    std::vector<Piece> pieces_;
    std::vector<T*> spare_;
};

}  // namespace cf::platform
