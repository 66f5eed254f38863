// The calling order and its misuses: no record is lost or duplicated whichever step comes
// next, a buffer counted past its room or a field outside the record is refused instead of
// read out of bounds, and a context that holds no sort refuses work.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sort/record_sorter.h"
#include "tests/sort/sort_test_support.h"

namespace cf::test {
namespace {

// Takes a sort through its steps in usual and unusual orders and compares what comes out with
// modelSort. StartedSort brings a context to the point where records can be written: init, one
// call per field, then the first advance. From there a test writes into the input buffer, calls
// __sortSort or __sortAdvance or neither, and lets __sortComplete hand the records to a callback
// that copies them. The field cases try the bounds of the field table, and the last test leaves
// the buffer handling to RecordSorter.
constexpr uint16_t kRecordSize = 8;
// Only bytes 0 to 3 are the key. Bytes 4 to 7 hold the arrival number, so records with equal keys
// can still be told apart in the output.
const std::vector<SortField> kByKey = {{0, 4, kSortInteger}};

// A started sort over integerKeyedRecords, written into the input buffer by hand.
class StartedSort {
public:
    // The order is fixed: init sets the number of fields, the fields fill the table, and the
    // advance opens the input buffer. A constructor cannot use ASSERT, which returns from a void
    // function, so a failed step is recorded and the test runs on.
    explicit StartedSort(const std::vector<SortField>& fields = kByKey,
                         uint16_t blockSize = kSortBlockSize) {
        EXPECT_EQ(
            __sortInit(&context, 0, kRecordSize, static_cast<uint16_t>(fields.size()), blockSize),
            kSuccess);
        for (uint16_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(
                __sortSetField(&context, i, fields[i].offset, fields[i].length, fields[i].flags),
                kSuccess);
        EXPECT_EQ(__sortAdvance(&context), kSuccess);
    }

    // The slot depends on inputCount, so the bytes go in before the count moves. Nothing here
    // checks the room: a test that writes more than recordsPerBlock records must advance in
    // between.
    void write(const Record& record) {
        std::memcpy(sortInputSlot(context), record.data(), kRecordSize);
        ++context.inputCount;
    }

    // Each call collects into a vector of its own, so the outputs of two calls can be compared.
    std::vector<Record> complete() {
        std::vector<Record> out;
        EXPECT_EQ(__sortComplete(&context, kSortBlockSize, collector(&out)), kSuccess);
        return out;
    }

    // The callback keeps the pointer, so out must outlive it. It copies kRecordSize bytes per
    // record and fits no other record size.
    static SortCallback collector(std::vector<Record>* out) {
        return [out](const uint8_t* record) -> Status {
            out->emplace_back(reinterpret_cast<const char*>(record), kRecordSize);
            return kSuccess;
        };
    }

    // Open to the tests, which call the steps on it directly and set inputCount by hand.
    SortContext context;
};

// Takes from up to but not including to; both must lie within records.
std::vector<Record> slice(const std::vector<Record>& records, size_t from, size_t to) {
    return std::vector<Record>(records.begin() + from, records.begin() + to);
}

TEST(SortCalling, WithoutFieldsEveryRecordComesOutInInputOrder) {
    // With no fields all records compare equal, so random keys would show any ordering by content.
    // The 3000 records need several blocks, so input order must also hold from one block to the
    // next.
    const std::vector<Record> input = integerKeyedRecords(3000, 100, Arrival::Random);
    const SortRun run = runSort(100, {}, input);
    EXPECT_GT(run.blockCount, 1u);
    EXPECT_EQ(run.output, input);
}

TEST(SortCalling, CompleteSortsInWhatWasNeverSortedIn) {
    const std::vector<Record> input = integerKeyedRecords(5, kRecordSize, Arrival::Random);
    StartedSort sort;
    for (const Record& r : input)
        sort.write(r);
    // No __sortSort came before, so completing has to insert the five waiting records itself.
    EXPECT_EQ(sort.complete(), modelSort(kByKey, input));
}

TEST(SortCalling, RepeatedSortInsertsEachRecordOnce) {
    const std::vector<Record> input = integerKeyedRecords(5, kRecordSize, Arrival::Random);
    StartedSort sort;
    for (size_t i = 0; i < 3; ++i)
        sort.write(input[i]);
    EXPECT_EQ(__sortSort(&sort.context), kSuccess);
    // Nothing was written since the last sort, so this call must insert nothing. Taking the first
    // three records again would show in the output and in recordCount.
    EXPECT_EQ(__sortSort(&sort.context), kSuccess);
    // Writing goes on without an advance in between; the next sort may take only these two.
    sort.write(input[3]);
    sort.write(input[4]);
    EXPECT_EQ(__sortSort(&sort.context), kSuccess);
    EXPECT_EQ(sort.complete(), modelSort(kByKey, input));
    EXPECT_EQ(sort.context.recordCount, 5u);
}

TEST(SortCalling, AdvanceWithoutSortKeepsTheRecords) {
    StartedSort sort;
    const uint16_t room = sort.context.recordsPerBlock;
    const std::vector<Record> input = integerKeyedRecords(room + 2, kRecordSize, Arrival::Random);
    for (size_t i = 0; i < room; ++i)
        sort.write(input[i]);
    // The buffer is full and unsorted here. With blocks of kSortBlockSize that is (16384 - 10) / 8
    // = 2046 records, and the advance must insert them before it sets the count to 0, or only the
    // last two would come out.
    EXPECT_EQ(__sortAdvance(&sort.context), kSuccess);
    EXPECT_EQ(sort.context.inputCount, 0);
    sort.write(input[room]);
    sort.write(input[room + 1]);
    EXPECT_EQ(sort.complete(), modelSort(kByKey, input));
}

TEST(SortCalling, BufferCountedPastItsRoomIsRefused) {
    StartedSort sort;
    const std::vector<Record> input = integerKeyedRecords(3, kRecordSize, Arrival::Random);
    for (const Record& r : input)
        sort.write(r);
    // One more than the buffer has slots for, though just three are written. Inserting by this
    // count would read past the buffer.
    sort.context.inputCount = static_cast<uint16_t>(sort.context.recordsPerBlock + 1);
    std::vector<Record> out;
    // The three steps are tried on the same context, so each refusal must leave it unchanged: no
    // record inserted, none handed out.
    EXPECT_NE(__sortSort(&sort.context), kSuccess);
    EXPECT_NE(__sortAdvance(&sort.context), kSuccess);
    EXPECT_NE(__sortComplete(&sort.context, kSortBlockSize, StartedSort::collector(&out)),
              kSuccess);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(sort.context.recordCount, 0u);
    // Counted right again, the records written are all there.
    sort.context.inputCount = 3;
    EXPECT_EQ(sort.complete(), modelSort(kByKey, input));
}

TEST(SortCalling, RecordsOfNoBytesAreRefused) {
    SortContext context;
    EXPECT_NE(__sortInit(&context, 10, 0, 1, kSortBlockSize), kSuccess);
    // A refused start leaves no block list behind, and the advance is then refused as on a context
    // never started.
    EXPECT_EQ(context.blocks, nullptr);
    EXPECT_NE(__sortAdvance(&context), kSuccess);
}

TEST(SortCalling, ContextWithoutASortRefusesWork) {
    SortContext context;
    std::vector<Record> out;
    EXPECT_NE(__sortSetField(&context, 0, 0, 4, kSortInteger), kSuccess);
    EXPECT_NE(__sortAdvance(&context), kSuccess);
    EXPECT_NE(__sortSort(&context), kSuccess);
    EXPECT_NE(__sortComplete(&context, kSortBlockSize, StartedSort::collector(&out)), kSuccess);
    // Ending is the exception: with no sort to end it still succeeds, so cleanup may call it in
    // any state.
    EXPECT_EQ(__sortEnd(&context), kSuccess);
    EXPECT_TRUE(out.empty());
}

// A field is accepted when its number is below 2 and its offset plus the bytes it uses is at most
// 10. An integer uses four bytes whatever its length says: at offset 7 it would end at 11 and is
// refused even with length 0, while an empty binary field at offset 10 ends at 10 and passes.
// Offset 65535 with length 2 makes 65537, which would be 1 in 16 bits, so the sum must not be
// taken in 16 bits.
struct FieldCase {
    const char* name;
    uint16_t number, offset, length, flags;
    bool accepted;
};

// Records of 10 bytes and a table of 2 fields.
const FieldCase kFieldCases[] = {
    {"WholeRecord", 0, 0, 10, kSortAscending, true},
    {"IntegerAtTheEnd", 1, 6, 4, kSortInteger, true},
    {"EmptyFieldAtTheEnd", 0, 10, 0, kSortBinary, true},
    {"IntegerPastTheEnd", 1, 7, 4, kSortInteger, false},
    {"IntegerNeedsFourBytesWhateverItsLength", 0, 7, 0, kSortInteger | kSortBinary, false},
    {"BytesPastTheEnd", 0, 5, 6, kSortBinary, false},
    {"OffsetPastTheEnd", 0, 11, 0, kSortAscending, false},
    {"OffsetThatWouldWrapAround", 0, 65535, 2, kSortAscending, false},
    {"NumberPastTheTable", 2, 0, 1, kSortAscending, false},
};

// A case shows as its name in test listings and failures.
void PrintTo(const FieldCase& c, std::ostream* out) {
    *out << c.name;
}

class SortFieldTable : public ::testing::TestWithParam<FieldCase> {};

TEST_P(SortFieldTable, AcceptsOnlyFieldsInsideTheRecord) {
    const FieldCase& c = GetParam();
    SortContext context;
    ASSERT_EQ(__sortInit(&context, 0, 10, 2, kSortBlockSize), kSuccess);
    // Both entries get known values first, so a refused call that changed any part of them shows
    // below.
    ASSERT_EQ(__sortSetField(&context, 0, 1, 2, kSortDescending), kSuccess);
    ASSERT_EQ(__sortSetField(&context, 1, 2, 3, kSortBinary), kSuccess);
    const Status status = __sortSetField(&context, c.number, c.offset, c.length, c.flags);
    if (c.accepted) {
        EXPECT_EQ(status, kSuccess);
        // Read only after acceptance: a refused number may be 2, which is past the table.
        const SortField& f = context.fields[c.number];
        EXPECT_EQ(f.offset, c.offset);
        EXPECT_EQ(f.length, c.length);
        EXPECT_EQ(f.flags, c.flags);
    } else {
        EXPECT_NE(status, kSuccess);
        // The table is as it was.
        EXPECT_EQ(context.fields[0].offset, 1);
        EXPECT_EQ(context.fields[0].length, 2);
        EXPECT_EQ(context.fields[0].flags, kSortDescending);
        EXPECT_EQ(context.fields[1].offset, 2);
        EXPECT_EQ(context.fields[1].length, 3);
        EXPECT_EQ(context.fields[1].flags, kSortBinary);
    }
}

// The case names become part of the test names, so each must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, SortFieldTable, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SortCalling, CallbackAnswerStopsTheHandingOutAndIsReturned) {
    const std::vector<Record> input = integerKeyedRecords(10, kRecordSize, Arrival::Random);
    StartedSort sort;
    for (const Record& r : input)
        sort.write(r);
    std::vector<Record> seen;
    const Status status =
        __sortComplete(&sort.context, kSortBlockSize, [&](const uint8_t* record) -> Status {
            seen.emplace_back(reinterpret_cast<const char*>(record), kRecordSize);
            // The fourth record is already in seen when its answer stops the run, so four records
            // are expected. The answer must come back unchanged, not as a general failure.
            return seen.size() == 4 ? Status{0x0203} : kSuccess;
        });
    EXPECT_EQ(status, 0x0203);
    EXPECT_EQ(seen, slice(modelSort(kByKey, input), 0, 4));
}

TEST(SortCalling, CompleteCanHandOutAgain) {
    const std::vector<Record> input = integerKeyedRecords(50, kRecordSize, Arrival::Random);
    StartedSort sort;
    for (const Record& r : input)
        sort.write(r);
    const std::vector<Record> first = sort.complete();
    EXPECT_EQ(first, modelSort(kByKey, input));
    // Handing out must leave the blocks as they are and not insert the input buffer again: 50
    // records both times, neither 0 nor 100.
    EXPECT_EQ(sort.complete(), first);
}

TEST(SortCalling, StartingAgainDropsTheOldSort) {
    const std::vector<Record> old = integerKeyedRecords(30, kRecordSize, Arrival::Random, 5);
    const std::vector<Record> input = integerKeyedRecords(20, kRecordSize, Arrival::Descending);
    StartedSort sort;
    for (const Record& r : old)
        sort.write(r);
    EXPECT_EQ(__sortSort(&sort.context), kSuccess);
    // Sorted by the arrival number now, descending.
    const SortField byArrival{4, 4, kSortInteger | kSortDescending};
    // Started over with no __sortEnd in between, while the 30 old records are in the blocks. None
    // of them may appear among the 20 new ones.
    ASSERT_EQ(__sortInit(&sort.context, 0, kRecordSize, 1, kSortBlockSize), kSuccess);
    ASSERT_EQ(__sortSetField(&sort.context, 0, byArrival.offset, byArrival.length, byArrival.flags),
              kSuccess);
    ASSERT_EQ(__sortAdvance(&sort.context), kSuccess);
    EXPECT_EQ(sort.context.recordCount, 0u);
    for (const Record& r : input)
        sort.write(r);
    EXPECT_EQ(sort.complete(), modelSort({byArrival}, input));
}

TEST(SortCalling, EndLeavesTheContextReadyForANewSort) {
    StartedSort sort;
    sort.write(integerKeyedRecords(1, kRecordSize, Arrival::Random)[0]);
    EXPECT_EQ(__sortEnd(&sort.context), kSuccess);
    EXPECT_EQ(sort.context.blocks, nullptr);
    EXPECT_EQ(sort.context.input, nullptr);
    EXPECT_EQ(sort.context.fields, nullptr);
    // The first end left the pointers null, so a second one finds nothing to release and succeeds.
    EXPECT_EQ(__sortEnd(&sort.context), kSuccess);
    const SortRun run = runSort(kRecordSize, kByKey, {});
    EXPECT_TRUE(run.output.empty());
}

TEST(RecordSorter, FeedsThroughFullBuffersWhateverTheExpectedCount) {
    const uint16_t room = (kSortBlockSize - kSortBlockReserve) / kRecordSize;
    // Three full buffers and one record over: 3 * 2046 + 1 = 6139. The last one is still waiting
    // when complete is called.
    const std::vector<Record> input =
        integerKeyedRecords(3 * room + 1, kRecordSize, Arrival::Random);
    std::vector<Record> out;
    {
        // The first argument is 1 although 6139 records follow; it must not limit how many are
        // taken.
        RecordSorter sorter(1, kRecordSize, kByKey);
        // nextRecord returns the slot before its bytes are there, so it must be filled before the
        // next call, which may sort the buffer in.
        for (const Record& r : input)
            std::memcpy(sorter.nextRecord(), r.data(), kRecordSize);
        EXPECT_EQ(sorter.context().recordsPerBlock, room);
        sorter.complete(StartedSort::collector(&out));
        EXPECT_EQ(sorter.context().recordCount, input.size());
    }
    // The sorter is gone by now; the collector's copies are not tied to its blocks.
    EXPECT_EQ(out, modelSort(kByKey, input));
}

}  // namespace
}  // namespace cf::test
