// Sorts that fill blocks, overflow into the next block and grow the block list: the order
// must hold, and the blocks must be used as the insertion rules say (a full block passes its
// last record to a following block with room before a new block is made).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sort/sort_block.h"
#include "sort/sort_insert.h"
#include "tests/sort/sort_test_support.h"

namespace cf::test {
namespace {

struct BlockCase {
    const char* name;
    uint16_t recordSize;
    uint16_t blockSize;
    size_t count;
    Arrival arrival;
    uint16_t recordsPerBlock;
    size_t blocks;  // 0: not fixed by the rules for this arrival
};

// Index records of a 10-byte key hold (16384 - 10) / 14 records per block.
constexpr uint16_t kKey10 = 1169;

const BlockCase kBlockCases[] = {
    {"ExactlyOneBlock", 14, kSortBlockSize, kKey10, Arrival::Random, kKey10, 1},
    {"OneRecordMoreMakesASecondBlock", 14, kSortBlockSize, kKey10 + 1, Arrival::Random, kKey10, 2},
    {"AscendingFillsEveryBlock", 14, kSortBlockSize, 3 * kKey10 + 5, Arrival::Ascending, kKey10, 4},
    {"DescendingPushesIntoTheNextBlock", 14, kSortBlockSize, 3 * kKey10 + 5, Arrival::Descending,
     kKey10, 4},
    {"AllEqualKeysKeepTheirOrderAcrossBlocks", 14, kSortBlockSize, 2 * kKey10 + 3,
     Arrival::AllEqual, kKey10, 3},
    {"RandomKeysOverflowManyBlocks", 49, kSortBlockSize, 25 * 334 + 7, Arrival::Random, 334, 0},
    // Blocks of two records: the block list passes 512 and then 1024 entries.
    {"AscendingGrowsTheBlockList", 8, 26, 1100, Arrival::Ascending, 2, 550},
    {"DescendingGrowsTheBlockList", 8, 26, 1100, Arrival::Descending, 2, 550},
    {"RandomGrowsTheBlockList", 8, 26, 2500, Arrival::Random, 2, 0},
    {"RecordLongerThanTheBlock", 20000, kSortBlockSize, 9, Arrival::Random, 1, 9},
    {"BlockSizeBelowItsReserve", 8, 4, 40, Arrival::Random, 1, 40},
};

// A case shows as its name in test listings and failures.
void PrintTo(const BlockCase& c, std::ostream* out) {
    *out << c.name;
}

class SortBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(SortBlocks, KeepsTheOrderWhileBlocksFillAndOverflow) {
    const BlockCase& c = GetParam();
    const std::vector<Record> input = integerKeyedRecords(c.count, c.recordSize, c.arrival);
    const std::vector<SortField> fields = {{0, 4, kSortInteger}};
    const SortRun run = runSort(c.recordSize, fields, input, {.blockSize = c.blockSize});

    EXPECT_EQ(run.output, modelSort(fields, input));
    EXPECT_EQ(run.recordsPerBlock, c.recordsPerBlock);
    if (c.blocks != 0) {
        EXPECT_EQ(run.blockCount, c.blocks);
    }
    // Never fewer blocks than the records fill.
    EXPECT_GE(run.blockCount, (c.count + c.recordsPerBlock - 1) / c.recordsPerBlock);
    // The list starts with 512 entries and grows by 512 when full.
    const size_t steps = run.blockCount <= 512 ? 1 : (run.blockCount + 511) / 512;
    EXPECT_EQ(run.blockCapacity, steps * kSortBlockListStep);
}

INSTANTIATE_TEST_SUITE_P(Cases, SortBlocks, ::testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The records of every block, block by block, in the blocks' order.
std::vector<std::vector<Record>> blockContents(const SortContext& context) {
    std::vector<std::vector<Record>> blocks;
    for (size_t b = 0; b < context.blockCount; ++b) {
        const SortBlock* block = context.blocks[b];
        std::vector<Record>& records = blocks.emplace_back();
        for (uint16_t i = 0; i < block->count; ++i) {
            const uint8_t* r = blockRecord(context, block, i);
            records.emplace_back(reinterpret_cast<const char*>(r), context.recordSize);
        }
    }
    return blocks;
}

struct GroupCase {
    const char* name;
    uint16_t recordSize;
    uint16_t blockSize;
    size_t count;
    Arrival arrival;
};

// Small blocks make the records of one input buffer meet in the same blocks, overflow into
// each other's blocks and add blocks between the searches and the insertions.
const GroupCase kGroupCases[] = {
    {"RandomInBlocksOfTwo", 8, 26, 3000, Arrival::Random},
    {"RandomInBlocksOfFive", 12, 70, 3000, Arrival::Random},
    {"DescendingInBlocksOfThree", 8, 34, 1000, Arrival::Descending},
    {"AllEqualInBlocksOfFour", 8, 42, 1000, Arrival::AllEqual},
    {"RandomIndexBlocks", 14, kSortBlockSize, 20000, Arrival::Random},
};

void PrintTo(const GroupCase& c, std::ostream* out) {
    *out << c.name;
}

class SortGroups : public ::testing::TestWithParam<GroupCase> {};

// A buffer of records searched side by side must leave every block exactly as inserting the
// records one at a time, each searched right before its insertion, does.
TEST_P(SortGroups, PlaceRecordsAsInsertingThemOneByOne) {
    const GroupCase& c = GetParam();
    const std::vector<Record> input = integerKeyedRecords(c.count, c.recordSize, c.arrival, 7);
    SortContext grouped;
    SortContext single;
    for (SortContext* context : {&grouped, &single}) {
        ASSERT_EQ(__sortInit(context, 0, c.recordSize, 1, c.blockSize), 0);
        ASSERT_EQ(__sortSetField(context, 0, 0, 4, kSortInteger), 0);
        ASSERT_EQ(__sortAdvance(context), 0);
    }
    for (const Record& r : input) {
        std::memcpy(sortInputSlot(grouped), r.data(), c.recordSize);
        ++grouped.inputCount;
        if (sortInputFull(grouped)) {
            ASSERT_EQ(__sortSort(&grouped), 0);
            ASSERT_EQ(__sortAdvance(&grouped), 0);
        }
        insertSortRecord(single, reinterpret_cast<const uint8_t*>(r.data()));
    }
    ASSERT_EQ(__sortSort(&grouped), 0);
    EXPECT_EQ(blockContents(grouped), blockContents(single));
    EXPECT_GT(grouped.blockCount, 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SortGroups, ::testing::ValuesIn(kGroupCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cf::test
