// Leaf and interior pages byte for byte: the format's worked example, the compression edge
// cases, the leaf parameters, and pages damaged in every way a reader must survive.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "drivers/cdx/page_codec.h"

namespace cf::cdx {
namespace {

// The pointer borrows the string's buffer. In calls such as u8("AB  ") the string is a temporary
// that dies at the end of the statement, so the callee has to finish with the bytes before it
// returns.
const uint8_t* u8(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(CdxLeaf, WorkedExampleOfTheFormat) {
    // Key length 4 over 100 records: D = T = 3, R = 18, E = 3, mask 0x3FFFF.
    const LeafParams p = buildLeafParams(4, 100);
    EXPECT_EQ(p, (LeafParams{18, 3, 3, 3}));
    EXPECT_EQ(p.recordMask(), 0x3FFFFu);
    uint8_t page[kPageSize];
    LeafPacker packer(page, 4, kPadSpace, p, kAttrLeaf | kAttrRoot, kNoPage, kNoPage);
    ASSERT_TRUE(packer.add(u8("AB  "), 5));
    ASSERT_TRUE(packer.add(u8("AC  "), 7));
    // The count and the free space are right straight after add: the packer needs no closing call.
    // Free is 488 bytes of leaf space less two 3-byte entries and the three stored bytes A, B and
    // C, so 479.
    EXPECT_EQ(get16(page + kPageCount), 2);
    EXPECT_EQ(get16(page + kLeafFree), 479);
    // An entry is 24 bits, low byte first: record in bits 0 to 17, duplicate count from bit 18,
    // trailing count from bit 21. The second key has record 7, shares 1 byte and ends in 2 pads: 7
    // + (1 << 18) + (2 << 21) = 0x440007, stored as 07 00 44.
    const uint8_t entries[] = {0x05, 0x00, 0x40, 0x07, 0x00, 0x44};
    EXPECT_EQ(0, std::memcmp(page + kLeafEntries, entries, sizeof entries));
    // Stored key bytes grow down from the end of the page while entries grow up. "AB" takes 510
    // and 511; "AC  " shares its A, so just the C goes in below, at 509.
    EXPECT_EQ(page[510], 'A');
    EXPECT_EQ(page[511], 'B');
    EXPECT_EQ(page[509], 'C');
    EXPECT_EQ(get32(page + kLeafRecordMask), 0x3FFFFu);
    EXPECT_EQ(page[kLeafDuplicateMask], 7);
    EXPECT_EQ(page[kLeafTrailingMask], 7);
    EXPECT_EQ(get32(page + kPageLeft), kNoPage);
    EXPECT_EQ(get16(page + kPageAttributes), 3);

    Leaf leaf;
    ASSERT_EQ(decodeLeaf(page, 4, kPadSpace, &leaf), PageFault::None);
    ASSERT_EQ(leaf.count(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(leaf.key(1)), 4), "AC  ");
    EXPECT_EQ(leaf.records[1], 7u);
}

// One 4-byte key and the counts it must compress to: bytes shared with the predecessor and pad
// bytes at its end. What remains, 4 - duplicate - trailing, is what a leaf has to store.
struct ShapeCase {
    const char* what;
    std::string previous;  // empty: the key is a leaf's first
    std::string key;
    uint8_t pad;
    uint16_t duplicate;
    uint16_t trailing;
};

TEST(CdxLeaf, CompressionEdgeCases) {
    // Trailing pads are counted first and the shared prefix may use only what they leave. "AB  "
    // after "AB  " has 2 pads, so the prefix stops at 2 although all 4 bytes match. The numeric
    // keys pass an explicit length because they contain zero bytes, which would end a plain
    // literal early.
    const ShapeCase cases[] = {
        {"only pad bytes", "ABCD", "    ", kPadSpace, 0, 4},
        {"equal to its predecessor", "AB  ", "AB  ", kPadSpace, 2, 2},
        {"first key starting with 0xFF", "", "\xFF\xFF\x01\x01", kPadSpace, 0, 0},
        {"zero padding of numbers", std::string("\xBF\xF0\0\0", 4), std::string("\xBF\xF8\0\0", 4),
         kPadZero, 1, 2},
        {"prefix capped by the trailing pad", "AB C", "AB  ", kPadSpace, 2, 2},
        {"no common prefix", "ZZZZ", "AZZZ", kPadSpace, 0, 0},
    };
    for (const ShapeCase& c : cases) {
        uint16_t d = 0;
        uint16_t t = 0;
        // A null predecessor marks the first key of a leaf, which must get a duplicate count of 0.
        shapeKey(u8(c.key), c.previous.empty() ? nullptr : u8(c.previous), 4, c.pad, &d, &t);
        EXPECT_EQ(d, c.duplicate) << c.what;
        EXPECT_EQ(t, c.trailing) << c.what;
    }
}

// In each row R + D + T fills whole bytes: 24 + 8 + 8 = 40 bits makes 5. The count decides when R
// must grow: with key length 240, record 65535 still fits 16 bits, while 65536 needs a 17th and
// moves R to 24.
TEST(CdxLeaf, ParametersFollowKeyLengthAndRecordCount) {
    struct Case {
        uint16_t keyLength;
        uint32_t records;
        LeafParams expected;
    } cases[] = {
        {10, 0, {16, 4, 4, 3}},      {10, 5000, {16, 4, 4, 3}},   {10, 70000, {24, 4, 4, 4}},
        {1, 10, {14, 1, 1, 2}},      {8, 100000, {24, 4, 4, 4}},  {45, 1000, {12, 6, 6, 3}},
        {240, 65535, {16, 8, 8, 4}}, {240, 65536, {24, 8, 8, 5}}, {4, 100, {18, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buildLeafParams(c.keyLength, c.records), c.expected)
            << c.keyLength << " " << c.records;
    }
    EXPECT_EQ(directoryLeafParams(), (LeafParams{16, 4, 4, 3}));
}

// Widening gives all the new bits to the record number; D and T stay, since they depend on the key
// length. 65536 does not fit 16 bits, so R goes to 24 and the entry from 3 to 4 bytes.
TEST(CdxLeaf, WideningAddsWholeBytes) {
    LeafParams p = directoryLeafParams();
    ASSERT_TRUE(widenLeafParams(&p, 65536));
    EXPECT_EQ(p, (LeafParams{24, 4, 4, 4}));
    EXPECT_EQ(p.recordMask(), 0xFFFFFFu);
    ASSERT_TRUE(widenLeafParams(&p, 0xFFFFFFFF));
    EXPECT_EQ(p.recordBits, 32);
    // Key length 1 gives R = 14, 22, 30: a 31-bit record number has no room.
    LeafParams narrow = buildLeafParams(1, 10);
    // 0x40000000 has bit 30 set and so needs 31 bits; the step after R = 30 would be 38, beyond
    // the limit of 32. A refusal must leave the parameters as they were.
    EXPECT_FALSE(widenLeafParams(&narrow, 0x40000000));
    EXPECT_EQ(narrow, buildLeafParams(1, 10));
}

TEST(CdxLeaf, RandomLeavesSurviveEncodeAndDecode) {
    // The fixed seed gives the same leaves on every run, so a failure can be repeated.
    std::mt19937 rng(6);
    for (uint16_t keyLength : {1, 8, 10, 45, 240}) {
        // Sized for 300000 because the record numbers drawn below run from 1 to 300000.
        const LeafParams p = buildLeafParams(keyLength, 300000);
        for (int round = 0; round < 20; ++round) {
            Leaf leaf;
            leaf.keyLength = keyLength;
            leaf.params = p;
            std::string key(keyLength, ' ');
            for (int i = 0; i < 200; ++i) {
                // Mostly small steps up, so that neighbours share prefixes.
                const size_t at = rng() % keyLength;
                key[at] = static_cast<char>('A' + rng() % 5);
                // Blanking the tail now and then gives keys with trailing pads, so both counts are
                // exercised.
                if (rng() % 4 == 0) std::fill(key.begin() + at, key.end(), ' ');
                // The key is tried on a copy, so that leaf still holds the last state that fits
                // when the space runs out.
                Leaf trial = leaf;
                trial.append(u8(key), 1 + rng() % 300000);
                if (leafBytes(trial, kPadSpace) > kLeafSpace) break;
                leaf = trial;
            }
            uint8_t page[kPageSize];
            ASSERT_TRUE(encodeLeaf(leaf, kPadSpace, page));
            Leaf back;
            ASSERT_EQ(decodeLeaf(page, keyLength, kPadSpace, &back), PageFault::None);
            EXPECT_EQ(back.keys, leaf.keys);
            EXPECT_EQ(back.records, leaf.records);
            EXPECT_EQ(get16(page + kLeafFree), kLeafSpace - leafBytes(leaf, kPadSpace));
        }
    }
}

TEST(CdxLeaf, AKeyTooManyIsRefusedAndLeavesThePageIntact) {
    uint8_t page[kPageSize];
    LeafPacker packer(page, 240, kPadSpace, buildLeafParams(240, 10), kAttrLeaf, kNoPage, kNoPage);
    std::string key(240, 'A');
    int added = 0;
    for (; added < 10; ++added) {
        // Changing the first byte makes the duplicate count 0, and a key of letters has no
        // trailing pad, so each key costs its full 240 bytes plus a 4-byte entry.
        key[0] = static_cast<char>('A' + added);  // nothing shared with the predecessor
        if (!packer.add(u8(key), 1)) break;
    }
    EXPECT_EQ(added, 2);  // 2 x (240 + 4) <= 488 < 3 x 244
    uint8_t before[kPageSize];
    std::memcpy(before, page, kPageSize);
    EXPECT_FALSE(packer.add(u8(key), 2));
    EXPECT_EQ(0, std::memcmp(before, page, kPageSize));
}

// An interior entry is the whole key, then record and child as 4-byte big-endian numbers, with no
// compression. After the 12-byte header, key length 10 gives 500 / 18 = 27 entries, and key length
// 240 gives 500 / 248 = 2.
TEST(CdxInterior, EntriesAreBigEndianAndRoundTrip) {
    Interior in;
    in.keyLength = 4;
    in.attributes = kAttrRoot;
    in.append(u8("ABCD"), 0x01020304, 0x00000A00);
    in.append(u8("EFGH"), 7, 0x00001000);
    uint8_t page[kPageSize];
    encodeInterior(in, page);
    EXPECT_EQ(get16(page + kPageAttributes), 1);
    EXPECT_EQ(get16(page + kPageCount), 2);
    const uint8_t first[] = {'A', 'B', 'C', 'D', 1, 2, 3, 4, 0, 0, 0x0A, 0};
    EXPECT_EQ(0, std::memcmp(page + kInteriorEntries, first, sizeof first));
    Interior back;
    ASSERT_EQ(decodeInterior(page, 4, &back), PageFault::None);
    EXPECT_EQ(back.keys, in.keys);
    EXPECT_EQ(back.records, in.records);
    EXPECT_EQ(back.children, in.children);
    EXPECT_EQ(interiorCapacity(10), 27u);
    EXPECT_EQ(interiorCapacity(240), 2u);
}

// A valid leaf of key length 10 with three keys, damaged one field at a time.
TEST(CdxDamagedPages, EveryBadFieldGivesItsFault) {
    uint8_t good[kPageSize];
    {
        LeafPacker packer(good, 10, kPadSpace, directoryLeafParams(), kAttrLeaf, 2048, kNoPage);
        packer.add(u8("ALPHA     "), 1);
        packer.add(u8("ALPS      "), 2);
        packer.add(u8("BETA      "), 3);
    }
    // With these parameters the third byte of an entry holds D in its low half and T in its high
    // half. Setting bit 0 there gives the first key a duplicate count of 1, with no predecessor to
    // copy from; 0xFF in the second entry claims 15 + 15 bytes of a 10-byte key. R = 20 needs 28
    // bits of a 24-bit entry.
    struct Case {
        const char* what;
        void (*damage)(uint8_t*);
        PageFault fault;
    } cases[] = {
        {"unknown attribute bits", [](uint8_t* p) { put16(p, 0x0006); }, PageFault::Attributes},
        {"count past the page", [](uint8_t* p) { put16(p + kPageCount, 200); }, PageFault::Count},
        {"R over 32", [](uint8_t* p) { p[kLeafRecordBits] = 40; }, PageFault::BitWidths},
        {"D over 8", [](uint8_t* p) { p[kLeafDuplicateBits] = 9; }, PageFault::BitWidths},
        {"entry size 0", [](uint8_t* p) { p[kLeafEntrySize] = 0; }, PageFault::BitWidths},
        {"widths beyond the entry", [](uint8_t* p) { p[kLeafRecordBits] = 20; },
         PageFault::BitWidths},
        {"first key with a duplicate count", [](uint8_t* p) { p[kLeafEntries + 2] |= 0x01; },
         PageFault::Counts},
        {"counts beyond the key", [](uint8_t* p) { p[kLeafEntries + 5] = 0xFF; },
         PageFault::Counts},
        {"sibling inside the header", [](uint8_t* p) { put32(p + kPageLeft, 512); },
         PageFault::Link},
        {"sibling off the page grid", [](uint8_t* p) { put32(p + kPageRight, 2049); },
         PageFault::Link},
        {"stored bytes into the entries",
         [](uint8_t* p) {
             // 160 pad-free keys of 10 bytes cannot sit in 488 bytes with their entries.
             put16(p + kPageCount, 160);
             // Zeroed entries mean nothing shared and no pads. The 160 entries take 480 bytes,
             // which passes the count check but leaves 8, too few for even the first 10-byte key.
             std::memset(p + kLeafEntries, 0, 160 * 3);
         },
         PageFault::Overlap},
    };
    for (const Case& c : cases) {
        uint8_t page[kPageSize];
        // Each case starts from a fresh copy, so that one damage cannot hide another.
        std::memcpy(page, good, kPageSize);
        c.damage(page);
        Leaf leaf;
        EXPECT_EQ(decodeLeaf(page, 10, kPadSpace, &leaf), c.fault) << c.what;
    }
    // The undamaged page must decode, which shows that the faults above come from the damage
    // alone.
    uint8_t page[kPageSize];
    std::memcpy(page, good, kPageSize);
    Leaf leaf;
    EXPECT_EQ(decodeLeaf(page, 10, kPadSpace, &leaf), PageFault::None);
}

TEST(CdxDamagedPages, InteriorCountsAndChildrenAreChecked) {
    Interior in;
    in.keyLength = 10;
    in.append(u8("AAAAAAAAAA"), 1, 2048);
    uint8_t page[kPageSize];
    encodeInterior(in, page);
    Interior back;
    put16(page + kPageCount, 28);  // 12 + 28 x 18 > 512
    EXPECT_EQ(decodeInterior(page, 10, &back), PageFault::Count);
    // The count has to be valid again, or its fault would be reported before the child is looked
    // at.
    put16(page + kPageCount, 1);
    putBE32(page + kInteriorEntries + 14, 0);  // child: the file header
    EXPECT_EQ(decodeInterior(page, 10, &back), PageFault::Link);
    // The child is still 0 here, so this also fixes the order: attributes are judged before links.
    put16(page + kPageAttributes, kAttrLeaf);
    EXPECT_EQ(decodeInterior(page, 10, &back), PageFault::Attributes);
}

TEST(CdxDamagedPages, RandomBytesNeverReadPastThePage) {
    std::mt19937 rng(66);
    // Both results are reused for all pages, so a successful decode must replace what an earlier
    // page left in them.
    Leaf leaf;
    Interior interior;
    for (int i = 0; i < 20000; ++i) {
        uint8_t page[kPageSize];
        for (uint8_t& b : page)
            b = static_cast<uint8_t>(rng());
        // Entry size and count are kept small, 0 to 8 and 0 to 299, so that more pages get past
        // the first checks and reach the decoding of keys.
        page[kLeafEntrySize] = static_cast<uint8_t>(rng() % 9);
        put16(page + kPageCount, static_cast<uint16_t>(rng() % 300));
        const uint16_t keyLength = static_cast<uint16_t>(1 + rng() % 240);
        const PageFault f = decodeLeaf(page, keyLength, kPadSpace, &leaf);
        if (f == PageFault::None) {
            EXPECT_EQ(leaf.keys.size(), leaf.count() * keyLength);
        }
        decodeInterior(page, keyLength, &interior);
    }
}

}  // namespace
}  // namespace cf::cdx
