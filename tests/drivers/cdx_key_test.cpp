// Keys from values, and the two comparisons.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/cdx/cdx_layout.h"
#include "drivers/cdx/key_encoding.h"

namespace cf::cdx {
namespace {

// Encodes into a fresh 8-byte vector, so whole keys can be compared with ==; the date case further
// down also takes its expected bytes from here.
std::vector<uint8_t> numberKey(double d) {
    std::vector<uint8_t> k(8);
    encodeNumber(d, k.data());
    return k;
}

// A non-negative double is stored high byte first with its sign bit flipped, a negative one with
// all bits inverted: 1 is 3F F0 and becomes BF F0, -1 is BF F0 and becomes 40 0F FF. Inverting
// -0.0 the same way would give 7F FF, so it has to be folded into zero first.
TEST(CdxKeys, NumbersInTheirOrderPreservingForm) {
    EXPECT_EQ(numberKey(1), (std::vector<uint8_t>{0xBF, 0xF0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(numberKey(0), (std::vector<uint8_t>{0x80, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(numberKey(-1),
              (std::vector<uint8_t>{0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(numberKey(-0.0), numberKey(0));
    const double ascending[] = {-1e300, -1000, -1, -0.5, 0, 0.5, 1, 2, 1e300};
    // Neighbouring pairs are enough, since the byte order is transitive.
    for (size_t i = 1; i < std::size(ascending); ++i) {
        const auto a = numberKey(ascending[i - 1]);
        const auto b = numberKey(ascending[i]);
        EXPECT_LT(compareKeys(kPadZero, a.data(), b.data(), 8), 0) << ascending[i];
    }
}

// The returned length leaves out the padding: "ABC" in a 6-byte key gives 3, and empty text gives
// 0.
TEST(CdxKeys, EachValueTypeGivesItsKeyAndComparisonLength) {
    struct Case {
        const char* what;
        Value value;
        uint16_t keyLength;
        uint8_t pad;
        std::string key;
        int length;
    } cases[] = {
        {"short text", Value::string("ABC"), 6, kPadSpace, "ABC   ", 3},
        {"long text is cut", Value::string("ABCDEFGH"), 6, kPadSpace, "ABCDEF", 6},
        {"memo text", Value::memo("XY"), 3, kPadSpace, "XY ", 2},
        {"empty text", Value::string(""), 2, kPadSpace, "  ", 0},
        {"true", Value::logical(true), 1, kPadSpace, "T", 1},
        {"false", Value::logical(false), 1, kPadSpace, "F", 1},
        {"date", Value::date(2451545), 8, kPadZero,
         std::string(reinterpret_cast<const char*>(numberKey(2451545).data()), 8), 8},
        {"integer", Value::integer(1), 8, kPadZero, "\xBF\xF0" + std::string(6, '\0'), 8},
    };
    for (const Case& c : cases) {
        // The filler is neither pad byte, so a position the encoder leaves unwritten shows up as
        // '?' in the comparison.
        std::string key(c.keyLength, '?');
        const int n =
            encodeKey(c.value, c.keyLength, c.pad, reinterpret_cast<uint8_t*>(key.data()));
        EXPECT_EQ(n, c.length) << c.what;
        EXPECT_EQ(key, c.key) << c.what;
    }
    uint8_t key[8];
    // Values without a key answer -1, which stays distinct from the 0 of empty text.
    EXPECT_EQ(encodeKey(Value(), 8, kPadZero, key), -1);
    EXPECT_EQ(encodeKey(Value::array(), 8, kPadZero, key), -1);
}

// The pad byte passed to compareKeys picks the comparison: kPadSpace collates, kPadZero compares
// bytes.
TEST(CdxKeys, CharacterKeysUseTheCollatedOrder) {
    const auto cmp = [](const char* a, const char* b) {
        // The length is taken from the first text, so the second must be at least as long.
        return compareKeys(kPadSpace, reinterpret_cast<const uint8_t*>(a),
                           reinterpret_cast<const uint8_t*>(b), std::strlen(a));
    };
    EXPECT_EQ(cmp("\xC1LAMO", "ALAMO"), 0);  // ÁLAMO and ALAMO weigh the same
    EXPECT_GT(cmp("\xD1U", "NZ"), 0);        // ÑU after NZ
    // Plain byte order would fail here, as 0xD1 is greater than 'O' (0x4F).
    EXPECT_LT(cmp("\xD1U", "OA"), 0);        // and before O
    EXPECT_LT(cmp("Z", "a"), 0);             // capitals before small letters
    // Numbers compare as bytes: 0xC1 > 0x41 even though they collate alike.
    const uint8_t a[] = {0xC1};
    const uint8_t b[] = {0x41};
    EXPECT_GT(compareKeys(kPadZero, a, b, 1), 0);
}

}  // namespace
}  // namespace cf::cdx
