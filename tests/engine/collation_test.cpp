#include "engine/collation.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/nation_upper.h"

namespace cf {
namespace {

// Every range of the weight table, by its first and last byte and the weight of the first.
struct WeightRange {
    int first, last, firstWeight;
    bool shifted;  // the weight grows with the byte (plain ranges) or stays the same
};

constexpr WeightRange kWeightRanges[] = {
    {0x00, 0x4E, 0x00, true},  {0x4F, 0x6E, 0x50, true},  {0x6F, 0xBF, 0x71, true},
    {0xC0, 0xC5, 0x41, false}, {0xC6, 0xC6, 0xC8, false}, {0xC7, 0xC7, 0xC9, false},
    {0xC8, 0xCB, 0x45, false}, {0xCC, 0xCF, 0x49, false}, {0xD0, 0xD0, 0xD2, false},
    {0xD1, 0xD1, 0x4F, false}, {0xD2, 0xD6, 0x50, false}, {0xD7, 0xD7, 0xD8, false},
    {0xD8, 0xD8, 0xD9, false}, {0xD9, 0xDC, 0x56, false}, {0xDD, 0xDD, 0x5A, false},
    {0xDE, 0xDE, 0xDF, false}, {0xDF, 0xDF, 0xE0, false}, {0xE0, 0xE5, 0x62, false},
    {0xE6, 0xE6, 0xE7, false}, {0xE7, 0xE7, 0xE8, false}, {0xE8, 0xEB, 0x66, false},
    {0xEC, 0xEF, 0x6A, false}, {0xF0, 0xF0, 0xF1, false}, {0xF1, 0xF1, 0x70, false},
    {0xF2, 0xF6, 0x71, false}, {0xF7, 0xF7, 0xF7, false}, {0xF8, 0xF8, 0xF8, false},
    {0xF9, 0xFC, 0x77, false}, {0xFD, 0xFD, 0x7B, false}, {0xFE, 0xFE, 0xFE, false},
    {0xFF, 0xFF, 0x7B, false},
};

TEST(Collation, WeightTableCoversEveryByte) {
    int next = 0;
    for (const WeightRange& r : kWeightRanges) {
        ASSERT_EQ(r.first, next) << "ranges must be contiguous";
        for (int b = r.first; b <= r.last; ++b) {
            const int expected = r.shifted ? r.firstWeight + (b - r.first) : r.firstWeight;
            EXPECT_EQ(collationWeight(static_cast<uint8_t>(b)), expected)
                << "byte 0x" << std::hex << b;
        }
        next = r.last + 1;
    }
    EXPECT_EQ(next, 256);
}

int compare(const std::string& a, const std::string& b) {
    EXPECT_EQ(a.size(), b.size());
    const int c = collatedCompare(reinterpret_cast<const uint8_t*>(a.data()),
                                  reinterpret_cast<const uint8_t*>(b.data()), a.size());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

struct CompareCase {
    std::string_view a;
    std::string_view b;
    int expected;
};

using namespace std::string_view_literals;

// Windows-1252: 0xD1 N-tilde, 0xF1 n-tilde, 0xC1 A-acute, 0xE1 a-acute, 0xE9 e-acute.
const CompareCase kCompareCases[] = {
    {"ABC"sv, "ABC"sv, 0},
    {"ABC"sv, "ABD"sv, -1},
    {"N"sv, "\xD1"sv, -1},  // N before N-tilde
    {"\xD1"sv, "O"sv, -1},  // N-tilde before O
    {"n"sv, "\xF1"sv, -1},  // and so in small letters
    {"\xF1"sv, "o"sv, -1},
    {"\xC1"sv, "A"sv, 0},     // A-acute weighs as A
    {"\xC1X"sv, "AY"sv, -1},  // ... so the next byte decides
    {"\xE1"sv, "a"sv, 0},
    {"caf\xE9"sv, "cafe"sv, 0},
    {"Z"sv, "a"sv, -1},        // capitals before small letters
    {"\xDC"sv, "u"sv, -1},     // U-diaeresis (a capital) before u
    {"\xF7"sv, "\xF8"sv, -1},  // division sign and o-stroke keep their order
    {"\xFF"sv, "y"sv, 0},      // y-diaeresis and y-acute weigh as y
    {"\xFD"sv, "y"sv, 0},
    {"A\x00"sv, "A\x01"sv, -1},  // counted: a zero byte is compared like any other
    {"\xBF"sv, "\xC0"sv, 1},     // inverted question mark after A-grave (weight of A)
    {"ZZ"sv, "Z\xD1"sv, 1},      // Z after N-tilde
};

TEST(Collation, ComparesByWeightFromTheFirstDifferentByte) {
    for (const CompareCase& c : kCompareCases) {
        const std::string a(c.a), b(c.b);
        EXPECT_EQ(compare(a, b), c.expected) << a << " vs " << b;
        EXPECT_EQ(compare(b, a), -c.expected) << "reversed: " << a << " vs " << b;
    }
}

TEST(Collation, ComparesOnlyTheGivenLength) {
    const uint8_t a[] = {'A', 'B', 'X'};
    const uint8_t b[] = {'A', 'B', 'Y'};
    EXPECT_EQ(collatedCompare(a, b, 2), 0);
    EXPECT_LT(collatedCompare(a, b, 3), 0);
    EXPECT_EQ(collatedCompare(a, b, 0), 0);
}

TEST(NationUpper, TurnsSmallLettersWithMarksIntoCapitals) {
    for (int b = 0; b < 256; ++b) {
        int expected = b;
        if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xEF) || (b >= 0xF1 && b <= 0xF6) ||
            (b >= 0xF8 && b <= 0xFE))
            expected = b - 0x20;
        EXPECT_EQ(nationUpper(static_cast<uint8_t>(b)), expected) << "byte 0x" << std::hex << b;
    }
    EXPECT_EQ(nationUpper(std::string("pel\xED"
                                      "culas \xF1u\xF0\xF7\xFF")),
              std::string("PEL\xCD"
                          "CULAS \xD1U\xF0\xF7\xFF"));
}

TEST(AsciiUpper, ChangesOnlyAtoZ) {
    EXPECT_EQ(asciiUpper("dbfcdx  \xE1z"), "DBFCDX  \xE1Z");
}

}  // namespace
}  // namespace cf
