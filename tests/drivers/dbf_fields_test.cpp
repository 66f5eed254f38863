// Field values as the record stores them, for every type: what is written, and what the
// bytes read as.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/dbf/fields.h"
#include "engine/date.h"

namespace cf {
namespace {

using namespace dbf;

// The span borrows the string's bytes and copies nothing, so the string must live as long as the
// span is used; a literal passed here becomes a temporary that lasts until the end of the full
// expression.
std::span<const uint8_t> asBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The braces zero every member that is not set here, so the tests depend on type, length and
// decimals alone.
FieldDesc field(FieldType type, uint16_t length, uint16_t decimals = 0) {
    FieldDesc f{};
    f.type = type;
    f.length = length;
    f.decimals = decimals;
    return f;
}

// stored is the whole field image, exactly length characters, and fits is the result expected from
// encodeNumber.
struct NumberCase {
    double value;
    uint16_t length, decimals;
    std::string stored;
    bool fits;
};

TEST(DbfFieldsTest, NumbersAreRightAlignedRoundedOrStars) {
    // Halves round away from zero: 1.5 gives 2 and -1.5 gives -2. 2.675 must give 2.68 although
    // the nearest double lies slightly below it, and -0.004 loses its sign with its digits.
    // 999.995 rounds to 1000.00, seven characters for a field of six, so it becomes stars.
    const std::vector<NumberCase> cases = {
        {12345, 4, 0, "****", false},     {1.5, 5, 0, "    2", true},
        {-1.5, 5, 0, "   -2", true},      {2.675, 6, 2, "  2.68", true},
        {-0.004, 6, 2, "  0.00", true},   {3, 6, 2, "  3.00", true},
        {999.995, 6, 2, "******", false}, {-12, 3, 0, "-12", true},
        {-123, 3, 0, "***", false},       {0, 1, 0, "0", true},
        {42, 10, 0, "        42", true},
    };
    for (const NumberCase& c : cases) {
        // The filler makes an unwritten byte visible: a leading blank that encodeNumber failed to
        // write would compare as '?'.
        std::string bytes(c.length, '?');
        EXPECT_EQ(encodeNumber({reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()}, c.decimals,
                               c.value),
                  c.fits)
            << c.value;
        // Checked for the values that do not fit too: the call returns false and still fills the
        // field with stars.
        EXPECT_EQ(bytes, c.stored) << c.value;
    }
}

struct ReadCase {
    std::string bytes;
    uint16_t decimals;
    double value;
};

TEST(DbfFieldsTest, NumbersReadAsOtherProgramsWriteThem) {
    // Reading stops at the first character that cannot continue the number, so "12abc" gives 12.
    // In " - 3" a blank parts the sign from the digit and the result is 0, as it is for blanks and
    // stars.
    const std::vector<ReadCase> cases = {
        {"        42", 0, 42},
        {"  -12.50", 2, -12.5},
        {"\t 7", 0, 7},
        {"          ", 0, 0},
        {"**********", 0, 0},
        {"12abc", 0, 12},
        {"  .5", 1, 0.5},
        {" - 3", 0, 0},
        {"3.25", 2, 3.25},
        // Exponent forms of both signs and cases, as other programs store them.
        {"1.111049E-01", 3, 0.1111049},
        {"  -2.5e+02", 2, -250},
        {"  6.02E3", 0, 6020},
        {"-1.5e-2", 4, -0.015},
        // More decimals than the field declares, and fewer.
        {"318622525.00000000000000", 15, 318622525},
        {" 0.123456", 2, 0.123456},
    };
    for (const ReadCase& c : cases) {
        // The field is as long as the text, so each case fills its field exactly.
        const FieldDesc f =
            field(FieldType::Numeric, static_cast<uint16_t>(c.bytes.size()), c.decimals);
        const Value v = decodeField(f, asBytes(c.bytes));
        ASSERT_TRUE(v.isNumber()) << c.bytes;
        EXPECT_DOUBLE_EQ(v.asDouble(), c.value) << c.bytes;
        // Width and decimals come from the descriptor, not from the text: " 0.123456" with 2
        // declared decimals keeps its full value and still reports 2.
        EXPECT_EQ(v.width(), f.length);
        EXPECT_EQ(v.decimals(), c.decimals);
    }
}

TEST(DbfFieldsTest, WideNumericFieldsReadTheirValue) {
    // Wider than 63 characters: still the number it holds, not 0.
    const std::string bytes = std::string(70, ' ') + "5";
    // The digit is byte 71, behind 70 blanks. A read cut short before the last byte would see
    // blanks alone, which read as 0.
    const Value v = decodeField(field(FieldType::Numeric, 71), asBytes(bytes));
    EXPECT_DOUBLE_EQ(v.asDouble(), 5);
}

TEST(DbfFieldsTest, CharactersArePaddedOrCutAndReadExactly) {
    std::string bytes(5, '?');
    encodeCharacter({reinterpret_cast<uint8_t*>(bytes.data()), 5}, "ab");
    EXPECT_EQ(bytes, "ab   ");
    // The longer text is cut to the five bytes of the span, with no terminating zero written.
    encodeCharacter({reinterpret_cast<uint8_t*>(bytes.data()), 5}, std::string("abcdefg"));
    EXPECT_EQ(bytes, "abcde");
    // The explicit length 4 is needed because the literal holds a zero byte; without it the string
    // would end after "a". The zero, the 0x1A and the trailing blank must all come back, so
    // reading does not trim.
    const std::string raw("a\0\x1A ", 4);
    EXPECT_EQ(decodeField(field(FieldType::Character, 4), asBytes(raw)).asString(), raw);
}

TEST(DbfFieldsTest, DatesAreEightDigitsOrBlanks) {
    std::string bytes(8, '?');
    const int32_t day = julianFromCivil(2024, 2, 29);
    encodeDate({reinterpret_cast<uint8_t*>(bytes.data()), 8}, day);
    EXPECT_EQ(bytes, "20240229");
    EXPECT_EQ(decodeField(field(FieldType::Date, 8), asBytes(bytes)).asDate(), day);
    // Day 0 is the empty date. It is stored as eight blanks, and the blanks read back as day 0
    // again.
    encodeDate({reinterpret_cast<uint8_t*>(bytes.data()), 8}, 0);
    EXPECT_EQ(bytes, "        ");
    EXPECT_EQ(decodeField(field(FieldType::Date, 8), asBytes(bytes)), Value::date(0));
}

TEST(DbfFieldsTest, LogicalsReadTrueOnlyForTAndY) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        const std::string bytes(1, static_cast<char>(b));
        const bool expected = b == 'T' || b == 't' || b == 'Y' || b == 'y';
        EXPECT_EQ(decodeField(field(FieldType::Logical, 1), asBytes(bytes)).asLogical(), expected)
            << b;
    }
    std::string bytes = "?";
    // Writing uses T and F alone, though reading takes four letters as true.
    encodeLogical({reinterpret_cast<uint8_t*>(bytes.data()), 1}, true);
    EXPECT_EQ(bytes, "T");
    encodeLogical({reinterpret_cast<uint8_t*>(bytes.data()), 1}, false);
    EXPECT_EQ(bytes, "F");
}

TEST(DbfFieldsTest, MemoBlockNumbersAreTheDigitsOfTheField) {
    EXPECT_EQ(decodeMemoBlock(asBytes("        12")), 12u);
    EXPECT_EQ(decodeMemoBlock(asBytes("          ")), 0u);
    EXPECT_EQ(decodeMemoBlock(asBytes("0000000007")), 7u);
    // Characters that are not digits are skipped instead of ending the number, unlike in a numeric
    // field: " 1 2x3    " gives 123.
    EXPECT_EQ(decodeMemoBlock(asBytes(" 1 2x3    ")), 123u);
    // Ten nines exceed the 32-bit maximum of 4294967295, so the block number needs a wider type.
    EXPECT_EQ(decodeMemoBlock(asBytes("9999999999")), 9999999999u);
    std::string bytes(10, '?');
    encodeMemoBlock({reinterpret_cast<uint8_t*>(bytes.data()), 10}, 12);
    EXPECT_EQ(bytes, "        12");
    // Block 0 is written as ten blanks, the form that reads as 0 above.
    encodeMemoBlock({reinterpret_cast<uint8_t*>(bytes.data()), 10}, 0);
    EXPECT_EQ(bytes, "          ");
}

TEST(DbfFieldsTest, EachFieldTypeTakesItsOwnKindOfValue) {
    // The order here is the column order of accepts below: string, memo, number, date, logical and
    // the empty value. A new value needs a new column in each row.
    const Value values[] = {Value::string("x"), Value::memo("x"),     Value::integer(1),
                            Value::date(1),     Value::logical(true), Value()};
    struct Row {
        FieldType type;
        std::vector<bool> accepts;
    };
    // Character and memo fields each take both kinds of text. The empty value in the last column
    // is refused by every type.
    const std::vector<Row> rows = {
        {FieldType::Character, {true, true, false, false, false, false}},
        {FieldType::Memo, {true, true, false, false, false, false}},
        {FieldType::Numeric, {false, false, true, false, false, false}},
        {FieldType::Date, {false, false, false, true, false, false}},
        {FieldType::Logical, {false, false, false, false, true, false}},
        {FieldType::Unknown, {false, false, false, false, false, false}},
    };
    for (const Row& r : rows)
        for (size_t i = 0; i < r.accepts.size(); ++i)
            EXPECT_EQ(acceptsValue(r.type, values[i]), r.accepts[i])
                << static_cast<int>(r.type) << " " << i;
}

}  // namespace
}  // namespace cf
