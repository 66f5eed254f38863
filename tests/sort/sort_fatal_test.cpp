// The fatal paths of a sort: a failed step ends the program with its unrecoverable internal
// error, and memory that cannot be had ends it with 5304; each writes its line to
// "Error.txt" and exits with code 1.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/call_context.h"
#include "sort/record_sorter.h"
#include "sort/sort_failures.h"
#include "sort/sort_memory.h"
#include "tests/support/engine_fixture.h"

namespace cf::test {
namespace {

using SortDeathTest = EngineTest;

const SortField kKey[] = {{0, 4, kSortInteger}};
// (18 - 10) / 4: two records of 4 bytes per block.
constexpr uint16_t kTwoPerBlock = 18;

struct FatalCase {
    const char* name;
    std::function<void()> run;
    uint32_t number;
};

// Writes count records with the keys first, first + 1, ... through the sorter.
void feed(RecordSorter& sorter, int32_t first, int32_t count) {
    for (int32_t key = first; key < first + count; ++key)
        std::memcpy(sorter.nextRecord(), &key, sizeof key);
}

// A sort whose caller counted its input buffer past the buffer's room.
void overcount(SortContext& context) {
    __sortInit(&context, 0, 4, 1, kSortBlockSize);
    __sortSetField(&context, 0, 0, 4, kSortInteger);
    __sortAdvance(&context);
    context.inputCount = static_cast<uint16_t>(context.recordsPerBlock + 1);
}

std::vector<FatalCase> fatalCases() {
    return {
        {"StartWithRecordsOfNoBytes", [] { RecordSorter sorter(10, 0, kKey); }, 4110},
        {"FieldOutsideTheRecord",
         [] {
             const SortField field{6, 4, kSortInteger};
             RecordSorter sorter(10, 8, {&field, 1});
         },
         4110},
        {"FirstAdvanceOfASortNeverStarted",
         [] {
             SortContext context;
             checkSortStep(__sortAdvance(&context), SortStep::FirstAdvance);
         },
         4412},
        {"SortOfABufferPastItsRoom",
         [] {
             SortContext context;
             overcount(context);
             checkSortStep(__sortSort(&context), SortStep::Sort);
         },
         4413},
        {"AdvanceOfABufferPastItsRoom",
         [] {
             SortContext context;
             overcount(context);
             checkSortStep(__sortAdvance(&context), SortStep::Advance);
         },
         4414},
        {"CallbackThatStops",
         [] {
             RecordSorter sorter(3, 4, kKey);
             feed(sorter, 0, 3);
             sorter.complete([](const uint8_t*) -> Status { return kFailure; });
         },
         4414},
        {"FailedEnd", [] { checkSortStep(kFailure, SortStep::End); }, 4415},
        {"UnreadableTableRecord", [] { checkSortStep(kFailure, SortStep::ReadRecord); }, 1280},
        // Memory: the start takes the field table, the input buffer, the block list with its
        // copies of the block maxima, and the first block, in that order.
        {"NoMemoryForTheFieldTable",
         [] {
             failSortAllocationForTesting(1);
             RecordSorter sorter(3, 4, kKey);
         },
         5304},
        {"NoMemoryForTheInputBuffer",
         [] {
             failSortAllocationForTesting(2);
             RecordSorter sorter(3, 4, kKey);
         },
         5304},
        {"NoMemoryForTheBlockList",
         [] {
             failSortAllocationForTesting(3);
             RecordSorter sorter(3, 4, kKey);
         },
         5304},
        {"NoMemoryForTheBlockMaxima",
         [] {
             failSortAllocationForTesting(4);
             RecordSorter sorter(3, 4, kKey);
         },
         5304},
        {"NoMemoryForTheFirstBlock",
         [] {
             failSortAllocationForTesting(5);
             RecordSorter sorter(3, 4, kKey);
         },
         5304},
        {"NoMemoryForASecondBlock",
         [] {
             RecordSorter sorter(0, 4, kKey);
             failSortAllocationForTesting(1);
             feed(sorter, 0, sorter.context().recordsPerBlock + 1);
             sorter.complete([](const uint8_t*) { return kSuccess; });
         },
         5304},
        // Blocks of two records in rising order: 1024 records fill the 512 entries of the
        // list; the 1025th needs a 513th block, and the list grows before it is made.
        {"NoMemoryToGrowTheBlockList",
         [] {
             RecordSorter sorter(0, 4, kKey, kTwoPerBlock);
             feed(sorter, 0, 1026);
             failSortAllocationForTesting(1);
             feed(sorter, 1026, 1);
         },
         5304},
    };
}

std::string fatalLine(const std::string& location, uint32_t number) {
    return "\r\n" + location + "  Error no recuperable " + std::to_string(number) +
           ": Error interno\r\n";
}

TEST_F(SortDeathTest, FailuresEndTheProgramWithTheirInternalError) {
    for (const FatalCase& c : fatalCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                CallContext context("ORDCREATE", 41);
                c.run();
            },
            ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(errorLog(), fatalLine("ORDCREATE (41)", c.number));
    }
}

// What the grow-the-list case relies on: 1026 records written leave the last two waiting in
// the input buffer and 512 full blocks in a full list; the next record sorts one in, which
// grows the list.
TEST(SortFatalSetting, BlockListIsFullAfter1024RecordsOfTwoPerBlock) {
    RecordSorter sorter(0, 4, kKey, kTwoPerBlock);
    feed(sorter, 0, 1026);
    EXPECT_EQ(sorter.context().recordsPerBlock, 2);
    EXPECT_EQ(sorter.context().recordCount, 1024u);
    EXPECT_EQ(sorter.context().blockCount, 512u);
    EXPECT_EQ(sorter.context().blockCapacity, 512u);
    feed(sorter, 1026, 1);
    EXPECT_EQ(sorter.context().blockCount, 513u);
    EXPECT_EQ(sorter.context().blockCapacity, 1024u);
}

#if defined(__SANITIZE_ADDRESS__)
#define CF_UNDER_ADDRESS_SANITIZER 1
#endif

TEST_F(SortDeathTest, RealMemoryExhaustionEndsWithTheEnginesError) {
#ifdef CF_UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
#else
    // Lets the process map only extra bytes more than it has mapped now.
    const auto limitAddressSpace = [](size_t extra) {
        std::ifstream statm("/proc/self/statm");
        size_t pages = 0;
        statm >> pages;
        const rlimit limit{pages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) + extra,
                           RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
    };
    EXPECT_EXIT(
        {
            CallContext context("INDEX", 7);
            RecordSorter sorter(0, 1000, kKey);
            limitAddressSpace(size_t{64} << 20);
            for (;;)
                feed(sorter, 0, 1000);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(errorLog(), fatalLine("INDEX (7)", 5304));
#endif
}

}  // namespace
}  // namespace cf::test
