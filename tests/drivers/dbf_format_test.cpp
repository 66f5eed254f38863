// The table file's header and field descriptors, taken apart and built byte by byte.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "drivers/dbf/table_format.h"
#include "tests/drivers/dbf_fixture.h"

namespace cf {
namespace {

using namespace dbf;

// The span does not own its bytes. A temporary such as file.substr(32, 32) lasts until the full
// expression ends, which covers the parse call it is passed to.
std::span<const uint8_t> asBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(DbfFormatTest, HeaderRoundTripsEveryField) {
    TableHeader h;
    h.version = kVersionWithMemo;
    h.year = 126;
    h.month = 2;
    h.day = 28;
    // Four different bytes, so a wrong byte order shows: the file must hold 04 03 02 01.
    h.recordCount = 0x01020304;
    h.headerLength = 130;
    h.recordLength = 0x1234;
    h.tableFlags = 1;
    h.keptByte = 7;
    std::array<uint8_t, kHeaderSize> b;
    // Filled with a value that is not zero, so the zeros expected at bytes 12 to 27 and at 30 and
    // 31 prove that buildHeader writes the unused bytes too.
    b.fill(0xEE);
    buildHeader(h, b);
    const std::array<uint8_t, kHeaderSize> expected = {
        0x83, 126, 2, 28, 0x04, 0x03, 0x02, 0x01, 130, 0, 0x34, 0x12, 0, 0, 0, 0,
        0,    0,   0, 0,  0,    0,    0,    0,    0,   0, 0,    0,    1, 7, 0, 0};
    EXPECT_EQ(b, expected);
    TableHeader back;
    ASSERT_TRUE(parseHeader(b, &back));
    EXPECT_EQ(back.recordCount, h.recordCount);
    EXPECT_EQ(back.headerLength, 130);
    EXPECT_EQ(back.recordLength, 0x1234);
    EXPECT_EQ(back.tableFlags, 1);
    EXPECT_EQ(back.keptByte, 7);
}

TEST(DbfFormatTest, OnlyTheTwoVersionBytesOfThisDriverAreAccepted) {
    for (int v = 0; v < 256; ++v) {
        // All other bytes are zero, so the version byte alone decides whether the header is
        // accepted.
        std::array<uint8_t, kHeaderSize> b{};
        b[0] = static_cast<uint8_t>(v);
        TableHeader h;
        EXPECT_EQ(parseHeader(b, &h), v == 0x03 || v == 0x83) << v;
    }
}

// byte16 and byte17 are the raw bytes in the file, while length is the value after parsing. They
// differ for long character fields, which spread the length over both bytes.
struct DescriptorCase {
    test::FieldDef field;
    uint8_t byte16, byte17;
    FieldType type;
    uint16_t length;  // as read back
};

TEST(DbfFormatTest, DescriptorsOfEveryTypeRoundTrip) {
    // 300 is 1 * 256 + 44, so LARGO stores 44 and 1, and 65535 fills both bytes with 0xFF. For a
    // numeric field the second byte holds the decimals instead.
    const std::vector<DescriptorCase> cases = {
        {{"NU", "N", 10, 2}, 10, 2, FieldType::Numeric, 10},
        {{"TN", "C", 45}, 45, 0, FieldType::Character, 45},
        {{"LARGO", "C", 300}, 44, 1, FieldType::Character, 300},
        {{"MAXIMO", "C", 65535}, 0xFF, 0xFF, FieldType::Character, 65535},
        {{"FECHA", "D", 8}, 8, 0, FieldType::Date, 8},
        {{"SI", "L", 1}, 1, 0, FieldType::Logical, 1},
        {{"DATOS", "M", 10}, 10, 0, FieldType::Memo, 10},
    };
    for (const DescriptorCase& c : cases) {
        Descriptor d;
        d.name = c.field.name;
        d.type = c.type;
        d.length = static_cast<uint16_t>(c.field.length);
        d.decimals = static_cast<uint16_t>(c.field.decimals);
        std::array<uint8_t, kDescriptorSize> b;
        // With this filler the zero after the name must come from buildDescriptor, not from a
        // buffer that happened to be clear.
        b.fill(0xEE);
        buildDescriptor(d, b);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data()), c.field.name.size()),
                  c.field.name);
        EXPECT_EQ(b[c.field.name.size()], 0) << "the name ends with a zero byte";
        EXPECT_EQ(b[11], c.field.type[0]);
        EXPECT_EQ(b[16], c.byte16) << c.field.name;
        EXPECT_EQ(b[17], c.byte17) << c.field.name;
        // The image written by the fixture from the layout reads the same.
        test::TableImage image;
        // The fixture builds its bytes without the driver's code, so a mistake shared by
        // buildDescriptor and parseDescriptors would still show here.
        image.fields = {c.field};
        const std::string file = image.bytes();
        Descriptor read;
        size_t count = 0;
        // Exactly one descriptor is passed, without the terminator; the announced count of 1 is
        // enough to end the reading.
        ASSERT_EQ(parseDescriptors(asBytes(file.substr(32, 32)), &read, 1, &count),
                  DescriptorsResult::Ok);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(read.name, c.field.name);
        EXPECT_EQ(read.type, c.type);
        EXPECT_EQ(read.length, c.length);
        // For LARGO byte 17 is 1 but belongs to the length, so the decimals must read as 0.
        EXPECT_EQ(read.decimals, c.field.decimals);
    }
}

TEST(DbfFormatTest, LongNamesAreCutAtTenCharacters) {
    Descriptor d;
    // Sixteen characters, of which ten are kept; byte 10 is left for the closing zero.
    d.name = "NOMBRELARGODEMAS";
    d.type = FieldType::Character;
    d.length = 5;
    std::array<uint8_t, kDescriptorSize> b;
    buildDescriptor(d, b);
    // Both strings are given the length 11 so that the zero byte takes part in the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data()), 11), std::string("NOMBRELARG\0", 11));
}

TEST(DbfFormatTest, DescriptorsEndAtTheTerminatorOrTheAnnouncedCount) {
    test::TableImage image;
    image.fields = {{"A", "C", 3}, {"B", "N", 4}};
    const std::string file = image.bytes();
    // Five slots because five is the largest count announced below; parseDescriptors gets a bare
    // pointer and that count as its limit.
    std::vector<Descriptor> out(5);
    size_t count = 0;
    // Room for five announced, the terminator after two.
    EXPECT_EQ(parseDescriptors(asBytes(file.substr(32, 66)), out.data(), 5, &count),
              DescriptorsResult::Ok);
    // The 66 bytes are two descriptors of 32 plus 0x0D and 0x00, so the terminator ends the
    // reading before the third slot.
    EXPECT_EQ(count, 2u);
    // Only one announced: the second is not read.
    EXPECT_EQ(parseDescriptors(asBytes(file.substr(32, 64)), out.data(), 1, &count),
              DescriptorsResult::Ok);
    // These 64 bytes hold both descriptors and no terminator, so the announced count alone stops
    // after the first.
    EXPECT_EQ(count, 1u);
    // Two announced, fewer bytes than two descriptors and no terminator.
    EXPECT_EQ(parseDescriptors(asBytes(file.substr(32, 50)), out.data(), 2, &count),
              DescriptorsResult::Short);
}

TEST(DbfFormatTest, UnknownTypesAndEmptyNamesAreRefused) {
    // The lower-case 'f' and 'c' are here because letters must match in case: 'C' is a valid type,
    // 'c' is not.
    for (const char letter : {'U', 'f', 'c', 'I', '\0'}) {
        test::TableImage image;
        image.fields = {{"A", std::string(1, letter), 3}};
        const std::string file = image.bytes();
        Descriptor d;
        size_t count = 0;
        EXPECT_EQ(parseDescriptors(asBytes(file.substr(32, 32)), &d, 1, &count),
                  DescriptorsResult::BadType)
            << static_cast<int>(letter);
    }
    std::string empty(32, '\0');
    // A valid type letter leaves the empty name as the one reason to refuse the descriptor.
    empty[11] = 'C';
    Descriptor d;
    size_t count = 0;
    EXPECT_EQ(parseDescriptors(asBytes(empty), &d, 1, &count), DescriptorsResult::NoName);
}

TEST(DbfFormatTest, FixedWidthsAndAnnouncedCounts) {
    // Date, logical and memo fields have a fixed width whatever length is declared, so a date
    // given 5 still takes 8. A character field keeps its own length.
    EXPECT_EQ(fieldWidth(FieldType::Date, 5), 8);
    EXPECT_EQ(fieldWidth(FieldType::Logical, 9), 1);
    EXPECT_EQ(fieldWidth(FieldType::Memo, 4), 10);
    EXPECT_EQ(fieldWidth(FieldType::Character, 300), 300);
    // 130 is 32 + 3 * 32 + 2, three descriptors between the header and the two terminator bytes;
    // 34 leaves room for none. A length of 0 must also give 0 and not wrap around in the
    // subtraction.
    EXPECT_EQ(announcedFieldCount(130), 3u);
    EXPECT_EQ(announcedFieldCount(34), 0u);
    EXPECT_EQ(announcedFieldCount(0), 0u);
    // The header length is a 16-bit number: 2046 fields need 32 + 2046 * 32 + 2 = 65506 bytes,
    // while 2047 would need 65538, over the limit of 65535.
    EXPECT_EQ(kMaxFields, 2046);
}

}  // namespace
}  // namespace cf
