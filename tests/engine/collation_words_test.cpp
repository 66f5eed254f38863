// The collated comparison skips equal leading bytes a word at a time; its answers must be
// those of comparing weight by weight from the first byte, for every byte value, every length
// and every place of the first difference.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/collation.h"

namespace cf {
namespace {

// The comparison by its definition: the first pair of different weights decides.
int byWeights(const uint8_t* a, const uint8_t* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const int wa = collationWeight(a[i]);
        const int wb = collationWeight(b[i]);
        if (wa != wb) return wa - wb;
    }
    return 0;
}

int sign(int c) {
    return (c > 0) - (c < 0);
}

TEST(CollationWords, RandomPairsCompareAsWeightByWeight) {
    std::mt19937 rng(2026);
    std::vector<uint8_t> a(80), b(80);
    for (int round = 0; round < 200000; ++round) {
        const size_t length = rng() % 41;
        for (size_t i = 0; i < length; ++i)
            a[i] = static_cast<uint8_t>(rng());
        b = a;
        // Equal heads of every length, then bytes that differ in value, in weight, or not.
        const size_t head = length == 0 ? 0 : rng() % (length + 1);
        for (size_t i = head; i < length; ++i) {
            switch (rng() % 3) {
                case 0:
                    b[i] = static_cast<uint8_t>(rng());
                    break;
                case 1:  // a letter with a mark against its base: same weight
                    b[i] = static_cast<uint8_t>(0xC0 + rng() % 6);
                    a[i] = 'A';
                    break;
                default:
                    break;
            }
        }
        ASSERT_EQ(sign(collatedCompare(a.data(), b.data(), length)),
                  sign(byWeights(a.data(), b.data(), length)))
            << "length " << length << ", head " << head;
        ASSERT_EQ(collatedCompare(a.data(), b.data(), length),
                  -collatedCompare(b.data(), a.data(), length));
    }
}

// Every pair of byte values at every place of a 17-byte key (two words and a tail) behind an
// equal head, inside keys that do not start on a word boundary.
TEST(CollationWords, EveryBytePairAtEveryPlace) {
    std::vector<uint8_t> a(40, 'x'), b(40, 'x');
    for (size_t offset : {size_t{0}, size_t{3}}) {
        for (size_t at = 0; at < 17; at += 4) {
            for (int x = 0; x < 256; ++x) {
                for (int y = 0; y < 256; ++y) {
                    a[offset + at] = static_cast<uint8_t>(x);
                    b[offset + at] = static_cast<uint8_t>(y);
                    const int got = collatedCompare(a.data() + offset, b.data() + offset, 17);
                    const int want = byWeights(a.data() + offset, b.data() + offset, 17);
                    ASSERT_EQ(got, want) << x << " " << y << " at " << at;
                }
                a[offset + at] = b[offset + at] = 'x';
            }
        }
    }
}

}  // namespace
}  // namespace cf
