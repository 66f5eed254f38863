// The page cache of an order against a plain map: random additions, removals, sweeps and
// clears at sizes that make the table grow several times and its probe chains wrap.
#include "drivers/ntx/ntx_page_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

namespace cf::ntx {
namespace {

// A page whose bytes tell which offset it was made for and how often it was written.
void stamp(Page* page, uint32_t offset, uint32_t generation) {
    std::memcpy(page->bytes.data(), &offset, sizeof offset);
    std::memcpy(page->bytes.data() + kBlockSize - sizeof generation, &generation,
                sizeof generation);
}

uint32_t generationOf(const Page& page) {
    uint32_t g = 0;
    std::memcpy(&g, page.bytes.data() + kBlockSize - sizeof g, sizeof g);
    return g;
}

uint32_t offsetOf(const Page& page) {
    uint32_t o = 0;
    std::memcpy(&o, page.bytes.data(), sizeof o);
    return o;
}

void expectSame(PageCache& cache, const std::map<uint32_t, uint32_t>& model, uint32_t pages) {
    ASSERT_EQ(cache.size(), model.size());
    for (uint32_t n = 1; n <= pages; ++n) {
        const uint32_t offset = n * kBlockSize;
        Page* page = cache.find(offset);
        const auto it = model.find(offset);
        if (it == model.end()) {
            EXPECT_EQ(page, nullptr) << offset;
            continue;
        }
        ASSERT_NE(page, nullptr) << offset;
        EXPECT_EQ(offsetOf(*page), offset);
        EXPECT_EQ(generationOf(*page), it->second);
    }
}

struct Mix {
    const char* what;
    uint32_t pages;  // offsets drawn from pages 1..pages
    int steps;
};

TEST(NtxPageCacheTest, HoldsWhatAMapHoldsThroughAdditionsRemovalsSweepsAndClears) {
    const Mix mixes[] = {
        {"few offsets, many collisions of the same pages", 40, 3000},
        {"offsets of a large file", 200000, 20000},
        {"a table that grows and empties", 5000, 30000},
    };
    for (const Mix& mix : mixes) {
        SCOPED_TRACE(mix.what);
        std::mt19937 random(11);
        PageCache cache;
        std::map<uint32_t, uint32_t> model;
        uint32_t generation = 0;
        for (int step = 0; step < mix.steps; ++step) {
            const uint32_t offset = (1 + random() % mix.pages) * kBlockSize;
            const unsigned action = random() % 1000;
            if (action < 600) {
                Page* page = cache.find(offset);
                if (page == nullptr) page = cache.add(offset);
                stamp(page, offset, ++generation);
                model[offset] = generation;
            } else if (action < 985) {
                cache.erase(offset);
                model.erase(offset);
            } else if (action < 999) {
                // A sweep that drops the pages of odd generations.
                cache.eraseIf([](const Page& p) { return generationOf(p) % 2 == 1; });
                std::erase_if(model, [](const auto& e) { return e.second % 2 == 1; });
            } else {
                cache.clear();
                model.clear();
            }
            if (step % 997 == 0) expectSame(cache, model, mix.pages < 5000 ? mix.pages : 5000);
        }
        expectSame(cache, model, mix.pages);
    }
}

}  // namespace
}  // namespace cf::ntx
