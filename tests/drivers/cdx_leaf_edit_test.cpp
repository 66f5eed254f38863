// Keys inserted into and removed from compressed leaf pages in place: on random leaves the
// edited page must be byte for byte what the full encoder makes of the changed key list,
// and a page the encoder would not have written must be left to the decoding path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "drivers/cdx/leaf_edit.h"
#include "drivers/cdx/page_codec.h"

namespace cf::cdx {
namespace {

const uint8_t* u8(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

struct LeafShape {
    uint16_t keyLength;
    uint8_t pad;
    uint32_t records;
};

// Keys over a small alphabet that share prefixes often, end in pad bytes often, and hold
// pad bytes in their middle now and then.
std::string randomKey(std::mt19937& random, const LeafShape& shape) {
    const char alphabet[] = {'A', 'B', 'C', static_cast<char>(shape.pad), 'Z', '\x01', '\xFF'};
    std::string key(shape.keyLength, static_cast<char>(shape.pad));
    const size_t used = random() % (shape.keyLength + 1u);
    for (size_t i = 0; i < used; ++i)
        key[i] = alphabet[random() % (i < 2 ? 3u : std::size(alphabet))];
    return key;
}

Leaf randomLeaf(std::mt19937& random, const LeafShape& shape, size_t count, bool sorted) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < count; ++i)
        keys.push_back(randomKey(random, shape));
    // Compression compares bytes whatever the order of the tag: byte order and any other.
    if (sorted) std::sort(keys.begin(), keys.end());
    Leaf leaf;
    leaf.attributes = random() % 2 ? kAttrLeaf : kAttrLeaf | kAttrRoot;
    leaf.left = random() % 2 ? kNoPage : 1024 + 512 * (random() % 50);
    leaf.right = random() % 2 ? kNoPage : 1024 + 512 * (random() % 50);
    leaf.keyLength = shape.keyLength;
    leaf.params = buildLeafParams(shape.keyLength, shape.records);
    for (const std::string& k : keys)
        leaf.append(u8(k), 1 + static_cast<uint32_t>(random() % shape.records));
    return leaf;
}

// Encodes as many keys of the leaf as fit in one page, and keeps only those.
void encodeFitting(Leaf* leaf, uint8_t pad, uint8_t* page) {
    while (!encodeLeaf(*leaf, pad, page))
        leaf->erase(leaf->count() - 1);
}

std::string differences(const uint8_t* a, const uint8_t* b) {
    std::string text;
    for (uint32_t i = 0; i < kPageSize; ++i) {
        if (a[i] != b[i] && text.size() < 80) text += " @" + std::to_string(i);
    }
    return text;
}

const LeafShape kShapes[] = {
    {4, kPadSpace, 100},  {10, kPadSpace, 5000},      {40, kPadSpace, 1000000},
    {8, kPadZero, 70000}, {240, kPadSpace, 16000000}, {1, kPadZero, 300},
};

TEST(CdxLeafEdit, InsertionsMatchTheFullEncoder) {
    std::mt19937 random(11);
    size_t edited = 0;
    size_t full = 0;
    for (const LeafShape& shape : kShapes) {
        for (int round = 0; round < 400; ++round) {
            const bool sorted = round % 4 != 0;
            Leaf leaf = randomLeaf(random, shape, random() % 60, sorted);
            uint8_t page[kPageSize];
            encodeFitting(&leaf, shape.pad, page);
            const size_t at = random() % (leaf.count() + 1);
            const std::string key = randomKey(random, shape);
            const uint32_t recNo = 1 + static_cast<uint32_t>(random() % shape.records);

            uint8_t out[kPageSize];
            const LeafEditor editor(page, shape.keyLength, shape.pad, at);
            ASSERT_TRUE(editor.usable());
            const LeafEditResult result = editor.insert(u8(key), recNo, out);
            leaf.insert(at, u8(key), recNo);
            uint8_t expected[kPageSize];
            if (!encodeLeaf(leaf, shape.pad, expected)) {
                EXPECT_EQ(result, LeafEditResult::TooFull) << "key length " << shape.keyLength;
                ++full;
                continue;
            }
            ASSERT_EQ(result, LeafEditResult::Done) << "key length " << shape.keyLength;
            ASSERT_EQ(0, std::memcmp(out, expected, kPageSize))
                << "key length " << shape.keyLength << ", " << leaf.count() << " keys, at " << at
                << ":" << differences(out, expected);
            ++edited;
        }
    }
    // Both outcomes were met on the way.
    EXPECT_GT(edited, 0u);
    EXPECT_GT(full, 0u);
}

TEST(CdxLeafEdit, RemovalsMatchTheFullEncoder) {
    std::mt19937 random(12);
    for (const LeafShape& shape : kShapes) {
        for (int round = 0; round < 400; ++round) {
            Leaf leaf = randomLeaf(random, shape, 2 + random() % 60, round % 4 != 0);
            uint8_t page[kPageSize];
            encodeFitting(&leaf, shape.pad, page);
            if (leaf.count() < 2) continue;
            const size_t at = random() % leaf.count();

            uint8_t out[kPageSize];
            const LeafEditor editor(page, shape.keyLength, shape.pad, at);
            ASSERT_TRUE(editor.usable());
            const LeafEditResult result = editor.erase(out);
            if (at > 0) {
                EXPECT_EQ(0, std::memcmp(editor.keyBefore(), leaf.key(at - 1), shape.keyLength));
            }
            leaf.erase(at);
            uint8_t expected[kPageSize];
            if (!encodeLeaf(leaf, shape.pad, expected)) {
                EXPECT_EQ(result, LeafEditResult::TooFull);
                continue;
            }
            ASSERT_EQ(result, LeafEditResult::Done);
            ASSERT_EQ(0, std::memcmp(out, expected, kPageSize))
                << "key length " << shape.keyLength << ", at " << at << ":"
                << differences(out, expected);
        }
    }
}

TEST(CdxLeafEdit, RemovalThatNoLongerFits) {
    // In a leaf of a tag whose order is not byte order, "A" and then "A..B" (key length 16)
    // follow "BBBB...": removing the short "A" leaves "A..B" stored whole against "BBBB...",
    // 11 bytes more than before.
    const std::string first(16, 'B');
    const std::string shortKey = "A               ";
    const std::string longKey = "A              B";
    Leaf leaf;
    leaf.keyLength = 16;
    leaf.params = buildLeafParams(16, 100);
    leaf.append(u8(first), 1);
    leaf.append(u8(shortKey), 2);
    leaf.append(u8(longKey), 3);
    // Filler keys, each sharing nothing with the one before, until less than the smallest
    // key's room is left.
    uint8_t page[kPageSize];
    uint32_t rec = 4;
    for (size_t stored = 16; stored >= 1; --stored) {
        for (;;) {
            std::string filler(16, ' ');
            filler[0] = rec % 2 ? 'C' : 'D';
            for (size_t i = 1; i < stored; ++i)
                filler[i] = 'X';
            leaf.append(u8(filler), rec);
            if (!encodeLeaf(leaf, kPadSpace, page)) {
                leaf.erase(leaf.count() - 1);
                break;
            }
            ++rec;
        }
    }
    ASSERT_TRUE(encodeLeaf(leaf, kPadSpace, page));
    ASSERT_LT(get16(page + kLeafFree), 11);
    uint8_t out[kPageSize];
    EXPECT_EQ(LeafEditor(page, 16, kPadSpace, 1).erase(out), LeafEditResult::TooFull);
}

// A two-key leaf "AB  ", "AC  " (key length 4, R 18, D 3, T 3, E 3) as the encoder writes it,
// for the pages below that differ from it.
void encodedPair(uint8_t* page) {
    Leaf leaf;
    leaf.keyLength = 4;
    leaf.params = buildLeafParams(4, 100);
    leaf.append(u8("AB  "), 5);
    leaf.append(u8("AC  "), 7);
    ASSERT_TRUE(encodeLeaf(leaf, kPadSpace, page));
}

TEST(CdxLeafEdit, PagesTheEncoderWouldNotWriteAreLeftAlone) {
    struct Case {
        const char* what;
        void (*change)(uint8_t* page);
    } cases[] = {
        {"a byte in the free gap", [](uint8_t* p) { p[300] = 1; }},
        {"a wrong free count", [](uint8_t* p) { put16(p + kLeafFree, 400); }},
        {"a wrong record mask", [](uint8_t* p) { put32(p + kLeafRecordMask, 0xFFFFF); }},
        {"a wrong trailing mask", [](uint8_t* p) { p[kLeafTrailingMask] = 3; }},
        {"a duplicate count short of the common prefix",
         [](uint8_t* p) {
             // The second key stored as "AC" with no duplicate byte.
             const uint8_t entry[] = {0x07, 0x00, 0x40};
             std::memcpy(p + kLeafEntries + 3, entry, 3);
             p[508] = 'A';
             p[509] = 'C';
             put16(p + kLeafFree, 478);
         }},
        {"a trailing count short of the pad bytes",
         [](uint8_t* p) {
             // The first key stored as "AB " with one trailing pad byte.
             const uint8_t entry[] = {0x05, 0x00, 0x20};
             std::memcpy(p + kLeafEntries, entry, 3);
             p[509] = 'A';
             p[510] = 'B';
             p[511] = ' ';
             p[508] = 'C';
             put16(p + kLeafFree, 478);
         }},
        {"more keys than the page holds", [](uint8_t* p) { put16(p + kPageCount, 200); }},
        {"bad bit widths", [](uint8_t* p) { p[kLeafDuplicateBits] = 9; }},
    };
    for (const Case& c : cases) {
        uint8_t page[kPageSize];
        encodedPair(page);
        ASSERT_TRUE(LeafEditor(page, 4, kPadSpace, 1).usable()) << c.what;
        c.change(page);
        const LeafEditor editor(page, 4, kPadSpace, 1);
        EXPECT_FALSE(editor.usable()) << c.what;
        uint8_t out[kPageSize];
        EXPECT_EQ(editor.insert(u8("AD  "), 9, out), LeafEditResult::Unusable) << c.what;
        EXPECT_EQ(editor.erase(out), LeafEditResult::Unusable) << c.what;
    }
}

TEST(CdxLeafEdit, EntryBitsBeyondTheCountsAreLeftAlone) {
    // R + D + T = 22 of E = 3 bytes: the top two bits of each entry belong to nothing, with or
    // without a bit set there. No edit in place starts from such a page.
    const LeafParams loose{16, 3, 3, 3};
    uint8_t page[kPageSize];
    LeafPacker packer(page, 4, kPadSpace, loose, kAttrLeaf, kNoPage, kNoPage);
    ASSERT_TRUE(packer.add(u8("AB  "), 5));
    ASSERT_TRUE(packer.add(u8("AC  "), 7));
    uint8_t out[kPageSize];
    EXPECT_EQ(LeafEditor(page, 4, kPadSpace, 0).insert(u8("AA  "), 3, out),
              LeafEditResult::Unusable);
    page[kLeafEntries + 2] |= 0x80;
    EXPECT_EQ(LeafEditor(page, 4, kPadSpace, 0).insert(u8("AA  "), 3, out),
              LeafEditResult::Unusable);
}

TEST(CdxLeafEdit, PositionsAndRecordNumbersThatDoNotFit) {
    uint8_t page[kPageSize];
    encodedPair(page);
    uint8_t out[kPageSize];
    // R is 18 bits: record 2^18 needs a wider leaf.
    EXPECT_EQ(LeafEditor(page, 4, kPadSpace, 2).insert(u8("AD  "), 1u << 18, out),
              LeafEditResult::Unusable);
    EXPECT_EQ(LeafEditor(page, 4, kPadSpace, 3).insert(u8("AD  "), 9, out),
              LeafEditResult::Unusable);
    EXPECT_EQ(LeafEditor(page, 4, kPadSpace, 2).erase(out), LeafEditResult::Unusable);
    // A leaf's only key is not removed in place: the leaf goes away with it.
    Leaf single;
    single.keyLength = 4;
    single.params = buildLeafParams(4, 100);
    single.append(u8("AB  "), 5);
    ASSERT_TRUE(encodeLeaf(single, kPadSpace, page));
    EXPECT_EQ(LeafEditor(page, 4, kPadSpace, 0).erase(out), LeafEditResult::Unusable);
    // Into an empty leaf a key goes in place.
    single.erase(0);
    ASSERT_TRUE(encodeLeaf(single, kPadSpace, page));
    ASSERT_EQ(LeafEditor(page, 4, kPadSpace, 0).insert(u8("AB  "), 5, out), LeafEditResult::Done);
    single.append(u8("AB  "), 5);
    uint8_t expected[kPageSize];
    ASSERT_TRUE(encodeLeaf(single, kPadSpace, expected));
    EXPECT_EQ(0, std::memcmp(out, expected, kPageSize));
}

}  // namespace
}  // namespace cf::cdx
