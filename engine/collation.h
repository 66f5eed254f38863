// The collated comparison of the compound index and the sort engine: Spanish collation of the
// Windows Latin-1 code page. N-tilde sorts between N and O, accented vowels weigh as their
// plain vowel, and capitals sort before small letters.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cf {

// Byte to weight; the comparison below weighs bytes through it.
extern const std::array<uint8_t, 256> kCollationWeights;

uint8_t collationWeight(uint8_t byte);
// The 256 weights, indexed by byte, for loops that weigh many bytes.
const uint8_t* collationWeights();

// Compares len bytes: identical leading bytes are skipped, then the first pair of different
// weights decides. Answers <0, 0 or >0. Inline: the searches of the sort and of the index
// drivers make it millions of times a second.
inline int collatedCompare(const uint8_t* a, const uint8_t* b, size_t len) {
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
        const int wa = kCollationWeights[a[i]];
        const int wb = kCollationWeights[b[i]];
        if (wa != wb) return wa - wb;
    }
    return 0;
}

}  // namespace cf
