// The pages an order holds between reads of its file: a table from page offset to a page
// image, open addressed over the page numbers, whose images come from pools that the cache
// keeps and hands out again. Reading a page that is not held then costs no allocation once
// the pools have grown, and finding one is a multiplication and a probe or two instead of a
// division and a walk over list nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "drivers/ntx/ntx_layout.h"
#include "platform/large_memory.h"

namespace cf::ntx {

class PageCache {
public:
    PageCache();
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;

    // The page held at the offset, or nullptr.
    Page* find(uint32_t offset);
    // A page image for an offset not held yet; its bytes are whatever the image held before:
    // the caller fills them.
    Page* add(uint32_t offset);
    // The page held at the offset; a page must be held there.
    Page& at(uint32_t offset);
    void erase(uint32_t offset);
    void clear();
    size_t size() const { return count_; }

    // Drops every page for which drop(page) is true.
    template <class Drop>
    void eraseIf(Drop drop) {
        std::vector<Slot> kept;
        kept.reserve(count_);
        for (Slot& s : slots_) {
            if (s.page == nullptr) continue;
            if (drop(*s.page)) {
                images_.giveBack(s.page);
            } else {
                kept.push_back(s);
            }
        }
        rebuild(kept);
    }

private:
    // Page offsets are multiples of the page size from 1024 on; an empty slot has no page.
    struct Slot {
        uint32_t offset = 0;
        Page* page = nullptr;
    };

    size_t home(uint32_t offset) const;
    void place(const Slot& slot);
    void rebuild(const std::vector<Slot>& slots);

    std::vector<Slot> slots_;  // a power of two of them, never more than half in use
    size_t count_ = 0;
    platform::LargeMemoryPool<Page> images_;
};

}  // namespace cf::ntx
