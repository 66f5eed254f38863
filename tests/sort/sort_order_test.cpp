// The order in which small sorts hand their records out, each case worked out by hand from
// the comparison rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sort/sort_test_support.h"

namespace cf::test {
namespace {

struct OrderCase {
    const char* name;
    uint16_t recordSize;
    std::vector<SortField> fields;
    std::vector<Record> input;
    std::vector<Record> expected;
};

// A key of width bytes followed by a 32-bit number: the shape of index records.
Record keyed(std::string_view key, size_t width, int32_t number) {
    return RecordBuilder().text(key, width).integer(number).build();
}

// Texts of one width; a trailing digit outside the field shows which equal record is which.
std::vector<Record> texts(std::initializer_list<std::string_view> list) {
    return std::vector<Record>(list.begin(), list.end());
}

const SortField kFirstByte{0, 1, kSortAscending};
const SortField kKey5{0, 5, kSortAscending};
const SortField kNumberAfterKey1{1, 4, kSortInteger | kSortAscending};

std::vector<OrderCase> orderCases() {
    return {
        {"NoRecords", 2, {kFirstByte}, {}, {}},
        {"OneRecord", 2, {kFirstByte}, texts({"Q1"}), texts({"Q1"})},
        {"EqualKeysKeepTheirInputOrder",
         2,
         {kFirstByte},
         texts({"B1", "A1", "B2", "A2", "B3", "A3", "A4"}),
         texts({"A1", "A2", "A3", "A4", "B1", "B2", "B3"})},
        {"EqualUnderADescendingFieldKeepTheirInputOrder",
         2,
         {{0, 1, kSortDescending}},
         texts({"A1", "B1", "A2", "B2"}),
         texts({"B1", "B2", "A1", "A2"})},
        {"DescendingKeyThenAscendingInteger",
         5,
         {{0, 1, kSortDescending}, kNumberAfterKey1},
         {keyed("A", 1, 2), keyed("B", 1, 9), keyed("A", 1, -3), keyed("C", 1, 0),
          keyed("B", 1, 1)},
         {keyed("C", 1, 0), keyed("B", 1, 1), keyed("B", 1, 9), keyed("A", 1, -3),
          keyed("A", 1, 2)}},
        {"MinusOneBeforeZero",
         4,
         {{0, 4, kSortInteger}},
         {RecordBuilder().integer(0).build(), RecordBuilder().integer(-1).build(),
          RecordBuilder().integer(INT32_MIN).build(), RecordBuilder().integer(INT32_MAX).build(),
          RecordBuilder().integer(1).build()},
         {RecordBuilder().integer(INT32_MIN).build(), RecordBuilder().integer(-1).build(),
          RecordBuilder().integer(0).build(), RecordBuilder().integer(1).build(),
          RecordBuilder().integer(INT32_MAX).build()}},
        {"SecondFieldDecidesOnlyTies",
         5,
         {kFirstByte, kNumberAfterKey1},
         {keyed("B", 1, 1), keyed("A", 1, 7), keyed("A", 1, 5), keyed("B", 1, 0)},
         {keyed("A", 1, 5), keyed("A", 1, 7), keyed("B", 1, 0), keyed("B", 1, 1)}},
        // N-tilde between N and O, in capitals and in small letters; capitals first.
        {"SpanishNTilde",
         5,
         {kKey5},
         texts({"oso  ",
                "\xD1"
                "ame ",
                "caoba", "NANA ", "\xF1u   ", "OCA  ", "nido ",
                "ca\xF1"
                "a ",
                "cana "}),
         texts({"NANA ",
                "\xD1"
                "ame ",
                "OCA  ", "cana ",
                "ca\xF1"
                "a ",
                "caoba", "nido ", "\xF1u   ", "oso  "})},
        // Accented vowels weigh as their plain vowel: the letters after them decide, and
        // when nothing else differs the input order stays.
        {"AccentedVowelsWeighAsPlain",
         6,
         {kKey5},
         texts({"ARCO 1", "\xC1RBOL1", "\xE9xito1", "exit 1", "\xE9xito2", "\xC9XITO1", "EXITO2"}),
         texts({"\xC1RBOL1", "ARCO 1", "\xC9XITO1", "EXITO2", "exit 1", "\xE9xito1", "\xE9xito2"})},
        // Every capital, accented or not, before every small letter.
        {"CapitalsBeforeSmallLetters",
         5,
         {kKey5},
         texts({"\xE1"
                "baco",
                "Zorro", "zorro",
                "\xDC"
                "ber ",
                "abaco"}),
         texts({"\xDC"
                "ber ",
                "Zorro",
                "\xE1"
                "baco",
                "abaco", "zorro"})},
        // Bytes outside every field do not take part.
        {"BytesOutsideTheFieldsAreIgnored",
         4,
         {{1, 2, kSortBinary}},
         texts({"zAB1", "aAB2", "mAA3"}),
         texts({"mAA3", "zAB1", "aAB2"})},
    };
}

// A case shows as its name in test listings and failures.
void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.name;
}

class SortOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SortOrder, HandsRecordsOutInOrder) {
    const OrderCase& c = GetParam();
    EXPECT_EQ(runSort(c.recordSize, c.fields, c.input).output, c.expected);
    // Sorting in after every single record gives the same order.
    EXPECT_EQ(runSort(c.recordSize, c.fields, c.input, {.batch = 1}).output, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SortOrder, ::testing::ValuesIn(orderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cf::test
