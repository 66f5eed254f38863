// Randomized sorts with fixed seeds, checked record for record against std::stable_sort of
// the same records. Every record ends with its arrival number, outside the fields, so that
// the order of equal records is checked too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sort/record_sorter.h"
#include "tests/sort/sort_test_support.h"

namespace cf::test {
namespace {

// Presorted and Reversed refer to the case's own fields: randomRecords puts the records in order
// with modelSort and, for Reversed, turns that order round.
enum class Order { Random, Presorted, Reversed };

// One sort to try: the shape of its records, the bytes and numbers they are filled with, the order
// they arrive in and the way they are fed. Members that a case leaves out keep the defaults given
// here, and designated initializers must follow the order of declaration.
struct RandomCase {
    const char* name;
    std::vector<SortField> fields;  // laid out from offset 0, in this order
    size_t count;
    Order order = Order::Random;
    // Split because a hex escape takes in every hex digit after it: written as one literal, the E
    // of EeZz would become part of \xE9.
    std::string alphabet =
        "AaBb \xC1\xE1NnO\xD1\xF1o\xC9\xE9"
        "EeZz";                // bytes of text fields
    int32_t integerRange = 0;  // 0: any 32-bit value
    // sortWithRecordSorter takes only the block size from this; the batch matters to runSort
    // alone.
    Feeding feeding = {};
    bool throughRecordSorter = false;
};

// The furthest end of a field plus four bytes for the arrival number. An integer field counts as
// four bytes whatever its length says. A text of 10 bytes at 0 and an integer at 10 end at 14,
// which makes records of 18 bytes.
uint16_t recordSize(const RandomCase& c) {
    uint16_t end = 0;
    for (const SortField& f : c.fields)
        end = std::max<uint16_t>(end, f.offset + ((f.flags & kSortInteger) ? 4 : f.length));
    return static_cast<uint16_t>(end + 4);
}

// The same case and seed give the same records again, so a failure can be repeated. The values
// come straight from the generator by remainder, without a library distribution, whose results may
// differ between implementations.
std::vector<Record> randomRecords(const RandomCase& c, uint32_t seed) {
    std::mt19937 random(seed);
    const uint16_t size = recordSize(c);
    std::vector<Record> records;
    records.reserve(c.count);
    for (size_t n = 0; n < c.count; ++n) {
        // Bytes that no field covers stay zero, such as the first 20 bytes of TableRecords.
        Record r(size, '\0');
        for (const SortField& f : c.fields) {
            if (f.flags & kSortInteger) {
                auto value = static_cast<int32_t>(random());
                // A range is centred on zero so that negative keys occur: 3 gives -1 to 1, and 50
                // gives -25 to 24. This takes a second number from the generator.
                if (c.integerRange != 0)
                    value = static_cast<int32_t>(random() % c.integerRange) - c.integerRange / 2;
                std::memcpy(r.data() + f.offset, &value, sizeof value);
            } else {
                // The alphabet must not be empty, since its size is the divisor.
                for (uint16_t i = 0; i < f.length; ++i)
                    r[f.offset + i] = c.alphabet[random() % c.alphabet.size()];
            }
        }
        const auto arrival = static_cast<int32_t>(n);
        std::memcpy(r.data() + size - 4, &arrival, sizeof arrival);
        records.push_back(std::move(r));
    }
    // The arrival numbers are already written, so after this step they tell the order of
    // generation and no longer the position in the input. In a reversed input, records with equal
    // keys carry falling numbers, and a stable sort must hand them out falling as well.
    if (c.order != Order::Random) {
        records = modelSort(c.fields, records);
        if (c.order == Order::Reversed) std::reverse(records.begin(), records.end());
    }
    return records;
}

// Does the same job as runSort through the RecordSorter class: the number of records is given at
// the start, each record is copied into the place that nextRecord returns, and complete hands the
// sorted records to the callback one at a time.
std::vector<Record> sortWithRecordSorter(const RandomCase& c, const std::vector<Record>& input) {
    const uint16_t size = recordSize(c);
    std::vector<Record> out;
    RecordSorter sorter(static_cast<uint32_t>(input.size()), size, c.fields, c.feeding.blockSize);
    for (const Record& r : input)
        std::memcpy(sorter.nextRecord(), r.data(), size);
    sorter.complete([&](const uint8_t* record) -> Status {
        // The record is a bare pointer to bytes that may include zeros, so the string is built
        // with an explicit size.
        out.emplace_back(reinterpret_cast<const char*>(record), size);
        return kSuccess;
    });
    return out;
}

const SortField kKey10{0, 10, kSortAscending};
// The offset is the end of kKey10; a key of another width needs its own number field, as in
// IndexKey5.
const SortField kRecordNumberAfter10{10, 4, kSortInteger | kSortAscending};

std::vector<RandomCase> randomCases() {
    return {
        {.name = "IndexKey10", .fields = {kKey10, kRecordNumberAfter10}, .count = 30000},
        // Keys shorter than the eight bytes that the search for a block compares at once.
        {.name = "IndexKey5",
         .fields = {{0, 5, kSortAscending}, {5, 4, kSortInteger | kSortAscending}},
         .count = 30000},
        {.name = "ByteKey3",
         .fields = {{0, 3, kSortBinary | kSortAscending}, {3, 4, kSortInteger | kSortAscending}},
         .count = 30000,
         .alphabet = "\x01\x02\x7F\x80\xFE\xFF"},
        {.name = "IndexKey10Presorted",
         .fields = {kKey10, kRecordNumberAfter10},
         .count = 30000,
         .order = Order::Presorted},
        {.name = "IndexKey10Reversed",
         .fields = {kKey10, kRecordNumberAfter10},
         .count = 30000,
         .order = Order::Reversed},
        {.name = "IndexKey10FewRecordNumbers",
         .fields = {kKey10, kRecordNumberAfter10},
         .count = 30000,
         .alphabet = "Nn\xD1\xF1",
         .integerRange = 3},
        {.name = "DescendingKey45",
         .fields = {{0, 45, kSortDescending}, {45, 4, kSortInteger | kSortAscending}},
         .count = 10000},
        {.name = "NumericKey",
         .fields = {{0, 8, kSortBinary | kSortAscending}, {8, 4, kSortInteger | kSortAscending}},
         .count = 20000,
         .alphabet = "0123456789 .-"},
        {.name = "IntegerDescendingThenCollated",
         .fields = {{0, 4, kSortInteger | kSortDescending}, {4, 2, kSortAscending}},
         .count = 20000,
         .integerRange = 50},
        {.name = "FewDistinctKeys",
         .fields = {{0, 3, kSortAscending}},
         .count = 20000,
         .alphabet = "a\xE1"},
        {.name = "FewDistinctKeysPresorted",
         .fields = {{0, 2, kSortBinary}},
         .count = 20000,
         .order = Order::Presorted,
         .alphabet = "xy"},
        {.name = "TableRecords",
         .fields = {{20, 30, kSortAscending},
                    {120, 8, kSortBinary | kSortDescending},
                    {200, 4, kSortInteger},
                    {250, 40, kSortBinary}},
         .count = 6000,
         .alphabet = "AB\xC1"},
        {.name = "SortedInEverySevenRecords",
         .fields = {kKey10, kRecordNumberAfter10},
         .count = 20000,
         .feeding = {.batch = 7}},
        {.name = "SmallBlocksGrowTheList",
         .fields = {kKey10, kRecordNumberAfter10},
         .count = 20000,
         .integerRange = 100,
         .feeding = {.blockSize = 100}},
        {.name = "ThroughRecordSorter",
         .fields = {kKey10, kRecordNumberAfter10},
         .count = 30000,
         .throughRecordSorter = true},
        {.name = "ThroughRecordSorterReversed",
         .fields = {{0, 45, kSortAscending}, {45, 4, kSortInteger}},
         .count = 10000,
         .order = Order::Reversed,
         .throughRecordSorter = true},
    };
}

// A case shows as its name in test listings and failures.
void PrintTo(const RandomCase& c, std::ostream* out) {
    *out << c.name;
}

class SortRandom : public ::testing::TestWithParam<RandomCase> {};

TEST_P(SortRandom, MatchesStableSortOfTheSameRecords) {
    const RandomCase& c = GetParam();
    // Each case runs once per seed.
    for (uint32_t seed : {1u, 20240917u}) {
        // The trace also marks failures reported inside runSort, which would otherwise not tell
        // the seed.
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<Record> input = randomRecords(c, seed);
        const std::vector<Record> expected = modelSort(c.fields, input);
        const std::vector<Record> output =
            c.throughRecordSorter ? sortWithRecordSorter(c, input)
                                  : runSort(recordSize(c), c.fields, input, c.feeding).output;
        // This must stop the test, because std::mismatch below reads as many expected records as
        // there are output records and would run past the end of a shorter list.
        ASSERT_EQ(output.size(), expected.size());
        const auto mismatch = std::mismatch(output.begin(), output.end(), expected.begin());
        EXPECT_TRUE(mismatch.first == output.end())
            << "first difference at position " << (mismatch.first - output.begin());
    }
}

// GoogleTest needs case names that are unique within the suite and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SortRandom, ::testing::ValuesIn(randomCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cf::test
