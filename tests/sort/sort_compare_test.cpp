// How one field compares two records under each combination of flags, seen through the order
// of the sort: a pair given in either order comes out less first; an equal pair comes out in
// the order given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sort/sort_test_support.h"

namespace cf::test {
namespace {

// Sorts each pair twice, once in each input order, and reads the result of the comparison from the
// two outputs. Less and Greater must give one fixed order both times, while Equal must give back
// each input order, which relies on the sort keeping equal records as they arrived. The single
// field starts at offset 0, and a tag byte behind it shows which record is which.
enum class Relation { Less, Equal, Greater };

// Both records must be four bytes long. The relation is the one the sort sees, with the direction
// already applied: -1 against 0 is Greater under the descending flag.
struct CompareCase {
    const char* name;
    uint16_t flags;
    uint16_t length;
    Record a;
    Record b;
    Relation relation;
};

Record integer(int32_t value) {
    return RecordBuilder().integer(value).build();
}

std::vector<CompareCase> compareCases() {
    using enum Relation;
    // The ascending flag does not select collation. A field is collated when neither the integer
    // nor the binary flag is set, so flags of 0 expect the same order.
    const uint16_t collated = kSortAscending;
    const uint16_t descending = kSortDescending;
    // The integer extremes catch a comparison by subtraction: INT32_MIN - INT32_MAX wraps to 1 in
    // 32 bits and would answer Greater. 256 against 1 catches a comparison by bytes, since the low
    // byte of 256 is 0. The literal after \xF1 is split because a following "a" would be read as
    // another hex digit.
    return {
        {"CollatedAccentEqualsPlain", collated, 4, "\xE1rea", "area", Equal},
        {"CollatedNTildeBeforeO", collated, 4, "\xD1OLO", "OBOE", Less},
        {"CollatedNTildeAfterN", collated, 4,
         "\xF1"
         "a  ",
         "nz  ", Greater},
        {"CollatedCapitalBeforeSmall", collated, 4, "Zzzz", "aaaa", Less},
        {"CollatedWithoutAscendingFlag", 0, 4, "\xD1OLO", "OBOE", Less},
        {"CollatedOnlyOverItsLength", collated, 2, "ABzz", "ABaa", Equal},
        {"BinaryAccentAfterEveryPlainLetter", kSortBinary, 4, "\xE1rea", "zona", Greater},
        {"BinarySmallAfterCapital", kSortBinary | kSortAscending, 4, "a   ", "B   ", Greater},
        {"BinaryNTildeAfterO", kSortBinary, 4, "\xD1OLO", "OBOE", Greater},
        {"BinaryOnlyOverItsLength", kSortBinary, 3, "ABCz", "ABCa", Equal},
        {"BinaryBytesAreUnsigned", kSortBinary, 1, "\x80   ", "\x7F   ", Greater},
        {"BinaryDescending", kSortBinary | descending, 4, "\xE1rea", "zona", Less},
        {"IntegerSigned", kSortInteger, 4, integer(-1), integer(0), Less},
        {"IntegerExtremes", kSortInteger | kSortAscending, 4, integer(INT32_MIN),
         integer(INT32_MAX), Less},
        {"IntegerByValueNotByBytes", kSortInteger, 4, integer(256), integer(1), Greater},
        {"IntegerIgnoresTheLength", kSortInteger, 1, integer(256), integer(1), Greater},
        {"IntegerTestedBeforeBinary", kSortInteger | kSortBinary, 4, integer(-1), integer(0), Less},
        {"IntegerEqual", kSortInteger, 4, integer(77), integer(77), Equal},
        {"IntegerDescending", kSortInteger | descending, 4, integer(-1), integer(0), Greater},
        {"IntegerDescendingExtremes", kSortInteger | descending, 4, integer(INT32_MIN),
         integer(INT32_MAX), Greater},
        {"CollatedDescending", descending, 4, "\xD1OLO", "OBOE", Greater},
        {"CollatedDescendingEqualStaysEqual", descending | kSortAscending, 4, "\xC9RA ", "ERA ",
         Equal},
    };
}

// A case shows as its name in test listings and failures.
void PrintTo(const CompareCase& c, std::ostream* out) {
    *out << c.name;
}

class SortCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(SortCompare, OrdersThePairByTheFieldsFlags) {
    const CompareCase& c = GetParam();
    // The tag must land at offset 4, outside even a four-byte field; in a shorter record it would
    // take part in the comparison.
    ASSERT_EQ(c.a.size(), 4u);
    ASSERT_EQ(c.b.size(), 4u);
    // A fifth byte, outside the field, tells the two records apart.
    const Record a = c.a + "a";
    const Record b = c.b + "b";
    const std::vector<SortField> fields = {{0, c.length, c.flags}};
    const std::vector<Record> ab = runSort(5, fields, {a, b}).output;
    // The first run alone cannot tell Less from Equal, as both give a, b. Only the reversed input
    // separates them.
    const std::vector<Record> ba = runSort(5, fields, {b, a}).output;
    switch (c.relation) {
        case Relation::Less:
            EXPECT_EQ(ab, (std::vector<Record>{a, b}));
            EXPECT_EQ(ba, (std::vector<Record>{a, b}));
            break;
        case Relation::Greater:
            EXPECT_EQ(ab, (std::vector<Record>{b, a}));
            EXPECT_EQ(ba, (std::vector<Record>{b, a}));
            break;
        case Relation::Equal:
            EXPECT_EQ(ab, (std::vector<Record>{a, b}));
            EXPECT_EQ(ba, (std::vector<Record>{b, a}));
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SortCompare, ::testing::ValuesIn(compareCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cf::test
