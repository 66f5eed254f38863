// The layout of index creation (a key, collated or as bytes, then a 32-bit record number) is
// compared without walking the field table; its answers must be the walk's, and every other
// field table must keep the walk.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sort/record_compare.h"
#include "tests/sort/sort_test_support.h"

namespace cf::test {
namespace {

// A context holding the field table, as __sortInit and __sortSetField leave it.
void declare(SortContext* context, uint16_t recordSize, const std::vector<SortField>& fields) {
    // The start comes first because it sets the number of fields. A failed ASSERT leaves only this
    // function, and the caller carries on with the context as it then is. No advance follows,
    // since comparing two records needs just the field table.
    ASSERT_EQ(
        __sortInit(context, 0, recordSize, static_cast<uint16_t>(fields.size()), kSortBlockSize),
        kSuccess);
    for (uint16_t i = 0; i < fields.size(); ++i) {
        const SortField& f = fields[i];
        ASSERT_EQ(__sortSetField(context, i, f.offset, f.length, f.flags), kSuccess);
    }
}

TEST(SortLayout, OnlyTheIndexLayoutsLeaveTheWalk) {
    using enum SortComparison;
    // The short way needs exactly two fields, neither descending: a key that is not an integer,
    // then an integer. kSortBinary on the key chooses between bytes and collation. The ascending
    // mark changes nothing, and a key flagged both integer and binary counts as an integer, so it
    // keeps the walk.
    const uint16_t asc = kSortAscending, bin = kSortBinary, num = kSortInteger,
                   desc = kSortDescending;
    const struct {
        const char* what;
        std::vector<SortField> fields;
        SortComparison expected;
    } cases[] = {
        {"character key", {{0, 10, asc}, {10, 4, num | asc}}, CollatedThenInteger},
        {"number key", {{0, 8, bin | asc}, {8, 4, num | asc}}, BytesThenInteger},
        {"without the ascending mark", {{0, 10, 0}, {10, 4, num}}, CollatedThenInteger},
        {"key descending", {{0, 10, desc}, {10, 4, num}}, Fields},
        {"record number descending", {{0, 8, bin}, {8, 4, num | desc}}, Fields},
        {"integer key", {{0, 4, num}, {4, 4, num}}, Fields},
        {"integer before bytes", {{0, 4, num | bin}, {4, 4, num}}, Fields},
        {"second field not an integer", {{0, 10, asc}, {10, 4, bin}}, Fields},
        {"one field", {{0, 10, asc}}, Fields},
        {"three fields", {{0, 4, asc}, {4, 4, bin}, {8, 4, num}}, Fields},
    };
    for (const auto& c : cases) {
        SortContext context;
        // All cases use records of 14 bytes. The number key's fields end at byte 12, so the layout
        // need not reach the end of the record.
        declare(&context, 14, c.fields);
        EXPECT_EQ(context.comparison, c.expected) << c.what;
    }
    // The first case had left the walk, so ending the sort must set the comparison back.
    SortContext context;
    declare(&context, 14, cases[0].fields);
    ASSERT_EQ(__sortEnd(&context), kSuccess);
    EXPECT_EQ(context.comparison, Fields) << "an ended sort has no field table";
}

// Two comparisons may answer with different magnitudes, so only the direction counts: 5 gives 1,
// -3 gives -1, 0 gives 0.
int sign(int c) {
    return (c > 0) - (c < 0);
}

// Random keys over every byte value with long equal heads, record numbers of both signs.
TEST(SortLayout, TheIndexLayoutsAnswerAsTheWalk) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(5);
    for (const uint16_t keyFlags : {uint16_t{kSortAscending}, uint16_t{kSortBinary}}) {
        for (const uint16_t keyLength : {uint16_t{1}, uint16_t{8}, uint16_t{10}, uint16_t{45}}) {
            SCOPED_TRACE(std::to_string(keyFlags) + "/" + std::to_string(keyLength));
            const auto size = static_cast<uint16_t>(keyLength + 4);
            SortContext context;
            declare(&context, size, {{0, keyLength, keyFlags}, {keyLength, 4, kSortInteger}});
            // Under Fields, compareRecords would take the walk too, and the test would compare the
            // walk with itself.
            ASSERT_NE(context.comparison, SortComparison::Fields);
            std::string a(size, '\0'), b(size, '\0');
            for (int round = 0; round < 20000; ++round) {
                for (auto& c : a)
                    c = static_cast<char>(rng());
                b = a;
                // The head runs from 0 to size inclusive. At size the records are equal; at
                // keyLength or later the keys are equal and the record number has to decide.
                // Random records without a shared head would seldom get that far.
                const size_t head = rng() % (size + 1u);
                for (size_t i = head; i < size; ++i)
                    if (rng() % 2 != 0) b[i] = static_cast<char>(rng());
                const auto* x = reinterpret_cast<const uint8_t*>(a.data());
                const auto* y = reinterpret_cast<const uint8_t*>(b.data());
                ASSERT_EQ(sign(compareRecords(context, x, y)), sign(compareFields(context, x, y)))
                    << "head " << head;
                // Swapped as well, so that an error in one direction only is found.
                ASSERT_EQ(sign(compareRecords(context, y, x)), sign(compareFields(context, y, x)));
            }
        }
    }
}

// A whole sort in the layout of index creation gives the model's order.
TEST(SortLayout, AnIndexSortComesOutInTheModelsOrder) {
    std::mt19937 rng(9);
    // Accented and plain letters are mixed because the two key kinds order them differently.
    // Collated, \xE1 equals a, so two such keys with the same number tie while their bytes differ,
    // and the output shows whether arrival order was kept.
    const char* heads[] = {"\xD1", "N", "n", "O", "\xE1", "a", "A", " "};
    for (const uint16_t keyFlags : {uint16_t{kSortAscending}, uint16_t{kSortBinary}}) {
        std::vector<Record> input;
        for (int32_t n = 0; n < 5000; ++n) {
            std::string key = std::string(heads[rng() % 8]) + heads[rng() % 8];
            // The cast comes before the subtraction, which would wrap in the generator's unsigned
            // type. The numbers run from -100 to 99, so the second field is also compared across
            // the sign.
            const int32_t number = static_cast<int32_t>(rng() % 200) - 100;
            input.push_back(RecordBuilder().text(key, 12).integer(number).build());
        }
        // The key's 12 bytes and the number's 4 make up the 16-byte record.
        const std::vector<SortField> fields = {{0, 12, keyFlags}, {12, 4, kSortInteger}};
        EXPECT_EQ(runSort(16, fields, input).output, modelSort(fields, input)) << keyFlags;
    }
}

}  // namespace
}  // namespace cf::test
