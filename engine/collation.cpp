#include "engine/collation.h"

#include <array>
#include <bit>
#include <cstring>

namespace cf {
namespace {

// Byte to weight. Plain ranges shift to make room for the letters that sort among them
// (N-tilde after N, and the same in small letters); the Latin-1 letters with marks take
// the weight of their base letter.
constexpr std::array<uint8_t, 256> makeWeights() {
    std::array<uint8_t, 256> w{};
    for (int b = 0x00; b <= 0x4E; ++b)
        w[b] = static_cast<uint8_t>(b);
    for (int b = 0x4F; b <= 0x6E; ++b)
        w[b] = static_cast<uint8_t>(b + 1);
    for (int b = 0x6F; b <= 0xBF; ++b)
        w[b] = static_cast<uint8_t>(b + 2);
    struct Range {
        int first, last, weight;
    };
    constexpr Range ranges[] = {
        {0xC0, 0xC5, 0x41}, {0xC6, 0xC6, 0xC8}, {0xC7, 0xC7, 0xC9}, {0xC8, 0xCB, 0x45},
        {0xCC, 0xCF, 0x49}, {0xD0, 0xD0, 0xD2}, {0xD1, 0xD1, 0x4F}, {0xD2, 0xD6, 0x50},
        {0xD7, 0xD7, 0xD8}, {0xD8, 0xD8, 0xD9}, {0xD9, 0xDC, 0x56}, {0xDD, 0xDD, 0x5A},
        {0xDE, 0xDE, 0xDF}, {0xDF, 0xDF, 0xE0}, {0xE0, 0xE5, 0x62}, {0xE6, 0xE6, 0xE7},
        {0xE7, 0xE7, 0xE8}, {0xE8, 0xEB, 0x66}, {0xEC, 0xEF, 0x6A}, {0xF0, 0xF0, 0xF1},
        {0xF1, 0xF1, 0x70}, {0xF2, 0xF6, 0x71}, {0xF7, 0xF7, 0xF7}, {0xF8, 0xF8, 0xF8},
        {0xF9, 0xFC, 0x77}, {0xFD, 0xFD, 0x7B}, {0xFE, 0xFE, 0xFE}, {0xFF, 0xFF, 0x7B},
    };
    for (const Range& r : ranges)
        for (int b = r.first; b <= r.last; ++b)
            w[b] = static_cast<uint8_t>(r.weight);
    return w;
}

constexpr std::array<uint8_t, 256> kWeights = makeWeights();

}  // namespace

uint8_t collationWeight(uint8_t byte) {
    return kWeights[byte];
}

const uint8_t* collationWeights() {
    return kWeights.data();
}

int collatedCompare(const uint8_t* a, const uint8_t* b, size_t len) {
    // Keys that differ tend to share a long head (the padding, a common prefix): the equal
    // bytes are skipped eight at a time, and the first pair that differs is found in the word.
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        if (x == y) continue;
        const uint64_t differ = x ^ y;
        if constexpr (std::endian::native == std::endian::little)
            i += static_cast<size_t>(std::countr_zero(differ)) / 8;
        else
            i += static_cast<size_t>(std::countl_zero(differ)) / 8;
        break;
    }
    while (i < len && a[i] == b[i])
        ++i;
    for (; i < len; ++i) {
        const int wa = kWeights[a[i]];
        const int wb = kWeights[b[i]];
        if (wa != wb) return wa - wb;
    }
    return 0;
}

}  // namespace cf
