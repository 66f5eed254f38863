#include "drivers/ntx/ntx_page_cache.h"

#include <bit>
#include <cstdlib>

namespace cf::ntx {
namespace {

constexpr size_t kFewestSlots = 64;

}  // namespace

PageCache::PageCache() : slots_(kFewestSlots) {}

size_t PageCache::home(uint32_t offset) const {
    // Fibonacci hashing of the page number: neighbouring pages land far apart.
    const uint32_t number = offset / kBlockSize;
    const auto bits = static_cast<unsigned>(std::countr_zero(slots_.size()));
    return static_cast<size_t>((uint64_t{number} * 0x9E3779B97F4A7C15u) >> (64 - bits));
}

Page* PageCache::find(uint32_t offset) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = home(offset);; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.page == nullptr) return nullptr;
        if (s.offset == offset) return s.page;
    }
}

Page& PageCache::at(uint32_t offset) {
    Page* page = find(offset);
    if (page == nullptr) std::abort();  // a program fault: dirty pages are always held
    return *page;
}

void PageCache::place(const Slot& slot) {
    const size_t mask = slots_.size() - 1;
    size_t i = home(slot.offset);
    while (slots_[i].page != nullptr)
        i = (i + 1) & mask;
    slots_[i] = slot;
}

// The table holds the slots in the smallest size that leaves it at most half in use with one
// more slot added.
void PageCache::rebuild(const std::vector<Slot>& slots) {
    size_t size = kFewestSlots;
    while (size < 2 * (slots.size() + 1))
        size *= 2;
    slots_.assign(size, Slot{});
    count_ = slots.size();
    for (const Slot& s : slots)
        place(s);
}

Page* PageCache::add(uint32_t offset) {
    if (2 * (count_ + 1) > slots_.size()) {
        // Laid out anew in a table at least twice as large.
        std::vector<Slot> held;
        held.reserve(count_ + 1);
        for (const Slot& slot : slots_)
            if (slot.page != nullptr) held.push_back(slot);
        rebuild(held);
    }
    Page* page = images_.take();
    place(Slot{offset, page});
    ++count_;
    return page;
}

void PageCache::erase(uint32_t offset) {
    const size_t mask = slots_.size() - 1;
    size_t i = home(offset);
    while (slots_[i].page != nullptr && slots_[i].offset != offset)
        i = (i + 1) & mask;
    if (slots_[i].page == nullptr) return;
    images_.giveBack(slots_[i].page);
    slots_[i] = Slot{};
    --count_;
    // Linear probing: the slots after the gap move back where their search would stop at it.
    for (size_t j = (i + 1) & mask; slots_[j].page != nullptr; j = (j + 1) & mask) {
        const size_t want = home(slots_[j].offset);
        // Whether want lies cyclically in (i, j]: then the entry stays.
        const bool stays = i <= j ? (want > i && want <= j) : (want > i || want <= j);
        if (stays) continue;
        slots_[i] = slots_[j];
        slots_[j] = Slot{};
        i = j;
    }
}

void PageCache::clear() {
    if (count_ == 0) return;
    for (const Slot& slot : slots_) {
        if (slot.page != nullptr) images_.giveBack(slot.page);
    }
    rebuild({});
}

}  // namespace cf::ntx
