// The ".dbt" memo file's blocks, written and read back byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drivers/dbf/memo_dbt.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf {
namespace {

using platform::env;

// Exercises the block functions of the ".dbt" memo format directly, with no table around them.
// Each test starts from a new file holding just its header block; values go in through one open
// handle, and the results are checked both by reading a value back through the same functions and
// by looking at the file's raw bytes. Blocks are 512 bytes, so block n starts at offset n * 512,
// and a value ends with the byte 0x1A.
class DbtTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.file("memo.dbt");
        h_ = env().create(path_);
        ASSERT_NE(h_, platform::kInvalidHandle);
        // The tests count on this header for their block numbers; a fatal failure here keeps the
        // test body from running.
        ASSERT_EQ(dbt::writeNewHeader(h_), dbt::Result::Ok);
    }
    void TearDown() override { env().close(h_); }
    std::string bytes() const { return test::readFile(path_); }
    // Passing 0 as the old block means the value has no place yet. The returned block equals the
    // old one when the value was rewritten in place.
    uint64_t write(uint64_t old, const std::string& value) {
        uint64_t block = 0;
        EXPECT_EQ(dbt::writeValue(h_, old, value, &block), dbt::Result::Ok);
        return block;
    }
    std::string read(uint64_t block) {
        uint32_t length = 0;
        // The length has to be found first, since readValue is told how many bytes to fetch.
        EXPECT_EQ(dbt::valueLength(h_, block, &length), dbt::Result::Ok);
        std::string out;
        EXPECT_EQ(dbt::readValue(h_, block, length, &out), dbt::Result::Ok);
        return out;
    }

    test::TempDir dir_;
    std::string path_;
    platform::Handle h_ = platform::kInvalidHandle;
};

TEST_F(DbtTest, NewFileIsOneBlockWithNextFreeOne) {
    const std::string b = bytes();
    ASSERT_EQ(b.size(), 512u);
    EXPECT_EQ(test::u32At(b, 0), 1u);
}

TEST_F(DbtTest, FirstValueGoesAfterAWholeBlockOfFiller) {
    const std::string value(100, 'v');
    EXPECT_EQ(write(0, value), 2u);
    const std::string b = bytes();
    // Header and filler take 1024 bytes, then come 100 bytes of value and one 0x1A: 1125. The last
    // block is not padded.
    ASSERT_EQ(b.size(), 1125u);
    EXPECT_EQ(b.substr(1024, 100), value);
    EXPECT_EQ(b[1124], '\x1A');
    EXPECT_EQ(test::u32At(b, 0), 3u);
    EXPECT_EQ(read(2), value);
}

TEST_F(DbtTest, ValuesUpTo510BytesStayInTheirBlock) {
    const uint64_t first = write(0, std::string(100, 'a'));
    struct Case {
        size_t length;
        bool stays;
    };
    // 511 bytes plus the 0x1A would fill the block exactly, yet the value still moves.
    for (const Case c : {Case{510, true}, Case{1, true}, Case{511, false}}) {
        const std::string value(c.length, 'b');
        const uint64_t block = write(first, value);
        EXPECT_EQ(block == first, c.stays) << c.length;
        EXPECT_EQ(read(block), value) << c.length;
    }
}

TEST_F(DbtTest, LongValuesRunOverBlocksAndAppendAfterTheEnd) {
    const std::string longValue(1300, 'x');
    const uint64_t a = write(0, longValue);
    const uint64_t b = write(0, "short");
    // 1300 bytes and the 0x1A from block 2 end inside block 4; the next starts at block 5.
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(b, 5u);
    EXPECT_EQ(read(a), longValue);
    EXPECT_EQ(read(b), "short");
    EXPECT_EQ(test::u32At(bytes(), 0), 6u);
}

// A shorter value rewritten in place: every byte of the old one up to its 0x1A becomes 0x1A,
// and nothing after the old value's extent (the next value) is touched.
TEST_F(DbtTest, AShorterValueInPlaceLeavesNothingOfTheOldOne) {
    struct Case {
        std::string old, now;
    };
    const std::vector<Case> cases = {
        {"abcdefgh", "xy"},
        {"abc", "xyz"},
        {"ab", "xyzw"},
        {std::string(510, 'o'), "x"},
        {std::string(1300, 'o'), "short"},  // a long old value over three blocks
    };
    for (const Case& c : cases) {
        const uint64_t block = write(0, c.old);
        // A neighbour right behind the old value, to show an overrun.
        const uint64_t next = write(0, "next");
        const std::string before = bytes();
        ASSERT_EQ(write(block, c.now), block) << c.old;
        const std::string after = bytes();
        const size_t at = block * 512;
        // For "abcdefgh" replaced by "xy" the extent is 9: two new bytes, then seven of 0x1A.
        const size_t extent = std::max(c.old.size(), c.now.size()) + 1;
        EXPECT_EQ(after.substr(at, c.now.size()), c.now);
        EXPECT_EQ(after.substr(at + c.now.size(), extent - c.now.size()),
                  std::string(extent - c.now.size(), '\x1A'))
            << c.old;
        // This range includes the header, so a rewrite in place must leave the next free block
        // number alone.
        EXPECT_EQ(after.substr(0, at), before.substr(0, at)) << c.old;
        EXPECT_EQ(after.substr(at + extent), before.substr(at + extent)) << c.old;
        EXPECT_EQ(read(block), c.now);
        EXPECT_EQ(read(next), "next");
    }
}

TEST_F(DbtTest, AValueWithoutEndByteRunsToTheEndOfTheFile) {
    const std::string tail(700, 't');
    // Offset 512 is block 1, directly behind the header.
    ASSERT_EQ(env().write(h_, 512, tail.data(), tail.size()), 700);
    EXPECT_EQ(read(1), tail);
}

TEST_F(DbtTest, BlocksOutsideTheFileAreRefused) {
    uint32_t length = 0;
    // The file is 512 bytes long, so block 1 would begin exactly at its end; block 0 is the
    // header.
    EXPECT_EQ(dbt::valueLength(h_, 1, &length), dbt::Result::BadBlock);
    EXPECT_EQ(dbt::valueLength(h_, 0, &length), dbt::Result::BadBlock);
    EXPECT_EQ(dbt::valueLength(h_, 9'999'999'999, &length), dbt::Result::BadBlock);
    // A stale pointer beyond the end is not written into: the value is appended.
    EXPECT_EQ(write(40, "abc"), 2u);
}

}  // namespace
}  // namespace cf
