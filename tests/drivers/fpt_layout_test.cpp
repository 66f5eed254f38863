// The ".fpt" memo file and the table file of the FXDBF driver, byte for byte: the headers of a
// new and of an emptied file, the values, their placement and the memo pointer.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/commands.h"
#include "tests/drivers/fpt_fixture.h"

namespace cf {
namespace {

using test::be32At;
using test::Raised;

constexpr size_t kFirstValue = 1024;  // block 16 of 64 bytes

// The offsets in these tests follow from the three fields. The table header takes 32 + 3 * 32 + 2
// = 130 bytes, and a record takes 1 + 10 + 45 + 10 = 66, its first byte being the deletion mark.
// DATOS is therefore field 2 counted from zero and starts at byte 56 of the record.
class FptLayoutTest : public test::FptTest {
protected:
    void SetUp() override {
        FptTest::SetUp();
        ASSERT_TRUE(create("t", {{"NU", "N", 10}, {"TN", "C", 45}, {"DATOS", "M", 10}}));
    }
    // Appends a record holding the value in DATOS and answers its pointer.
    uint64_t appendValue(const std::string& value) {
        EXPECT_TRUE(DBAPPEND());
        EXPECT_TRUE(put("DATOS", Value::string(value)));
        return pointer("DATOS");
    }
};

TEST_F(FptLayoutTest, ANewTableHasBothHeaders) {
    DBCLOSEAREA();
    const std::string table = bytesOf("t.dbf");
    // The 130 header bytes and the closing 0x1A; there are no records yet.
    ASSERT_EQ(table.size(), 131u);
    EXPECT_EQ(static_cast<uint8_t>(table[0]), 0xF5);
    EXPECT_EQ(test::u16At(table, 8), 130);
    EXPECT_EQ(test::u16At(table, 10), 66);
    // The third field descriptor starts at 32 + 2 * 32 = 96, with the type at its byte 11 and the
    // length at its byte 16.
    EXPECT_EQ(table[32 + 2 * 32 + 11], 'M');
    EXPECT_EQ(table[32 + 2 * 32 + 16], 10);
    // The explicit length is needed because the string holds a zero byte, which would otherwise
    // end it.
    EXPECT_EQ(table.substr(128), std::string("\x0D\x00\x1A", 3));

    const std::string memo = memoBytes("t");
    ASSERT_EQ(memo.size(), 1024u);
    // Both numbers are big-endian: next free block 0x10 = 16, which is byte 1024 and so the end of
    // this file, and block size 0x40 = 64.
    EXPECT_EQ(memo.substr(0, 8), std::string("\0\0\0\x10\0\0\0\x40", 8));
    EXPECT_EQ(memo.substr(8, 504), std::string(504, '\0'));
    EXPECT_EQ(memo.substr(512, 9), "FlexFile3");
    EXPECT_EQ(memo.substr(521), std::string(503, '\0'));
}

TEST_F(FptLayoutTest, TheDriverAnswersItsOwnInformation) {
    EXPECT_EQ(DBINFO(Value::integer(37)), Value::string(".fpt"));
    EXPECT_EQ(DBINFO(Value::integer(39)), Value::integer(64));
    EXPECT_EQ(DBINFO(Value::integer(10)), Value::string(path("t.dbf")));
    uint64_t size = 0;
    const auto handle = static_cast<platform::Handle>(DBINFO(Value::integer(38)).asInteger());
    ASSERT_TRUE(platform::env().size(handle, &size)) << "Info 38 is the memo file's handle";
    EXPECT_EQ(size, 1024u);
    EXPECT_EQ(RDDNAME(), Value::string("FXDBF"));
    // Inherited from DBF.
    EXPECT_EQ(DBINFO(Value::integer(9)), Value::string(".dbf"));
    EXPECT_EQ(DBINFO(Value::integer(3)), Value::integer(130));
}

TEST_F(FptLayoutTest, ATableWithoutMemoFieldsHasNoMemoFile) {
    ASSERT_TRUE(create("plain", {{"NU", "N", 10}, {"TN", "C", 45}}));
    DBCLOSEALL();
    EXPECT_EQ(static_cast<uint8_t>(bytesOf("plain.dbf")[0]), 0x03);
    EXPECT_FALSE(std::filesystem::exists(path("plain.fpt")));
    ASSERT_TRUE(use("plain"));
    // The open table still answers the question for its memo handle, with the invalid handle.
    EXPECT_EQ(DBINFO(Value::integer(38)), Value::integer(platform::kInvalidHandle));
}

TEST_F(FptLayoutTest, AValueGoesToTheNextFreeBlockWithItsBigEndianLength) {
    const std::string value = test::everyByte(100);
    EXPECT_EQ(appendValue(value), 16u);
    ASSERT_TRUE(DBCOMMIT());
    const std::string memo = memoBytes("t");
    ASSERT_EQ(memo.size(), kFirstValue + 8 + 100) << "the last block is not filled up";
    EXPECT_EQ(be32At(memo, 0), 16u + 2) << "100 + 8 bytes take 2 blocks";
    EXPECT_EQ(be32At(memo, 4), 64u);
    EXPECT_EQ(be32At(memo, kFirstValue), 1u) << "type: text";
    EXPECT_EQ(be32At(memo, kFirstValue + 4), 100u);
    EXPECT_EQ(memo.substr(kFirstValue + 8), value);
    // Record 1 follows the 130-byte header directly. Its pointer is text, right-aligned in ten
    // characters.
    const std::string record = bytesOf("t.dbf").substr(130, 66);
    EXPECT_EQ(record.substr(56, 10), "        16");
}

TEST_F(FptLayoutTest, ARewriteStaysWhileItNeedsNoMoreBlocks) {
    // 100 + 8 bytes take blocks 16 and 17, so the next free block is 18 when the cases start. They
    // build on each other and must run in this order.
    ASSERT_EQ(appendValue(std::string(100, 'a')), 16u);
    struct Case {
        size_t length;
        uint64_t pointer;   // where the value is afterwards
        uint32_t nextFree;  // the file header's next free block afterwards
    };
    // 120 + 8 bytes still fit the 2 blocks; 121 + 8 need a third and move to the end, leaving
    // the 2 blocks behind; a shorter value fits the 3 blocks it moved into.
    for (const Case c : {Case{120, 16, 18}, Case{121, 18, 21}, Case{5, 18, 21}}) {
        const std::string value = test::everyByte(c.length, static_cast<uint8_t>(c.length));
        ASSERT_TRUE(put("DATOS", Value::string(value)));
        EXPECT_EQ(pointer("DATOS"), c.pointer) << c.length;
        EXPECT_EQ(get("DATOS").asString(), value) << c.length;
        // The memo file is read with no DBCOMMIT before it, so a placement has to reach the file
        // during the assignment itself.
        const std::string memo = memoBytes("t");
        EXPECT_EQ(be32At(memo, 0), c.nextFree) << c.length;
        EXPECT_EQ(be32At(memo, c.pointer * 64 + 4), c.length) << c.length;
    }
    EXPECT_EQ(appendValue("next"), 21u) << "the blocks left behind are not used again";
}

TEST_F(FptLayoutTest, AnEmptyValueClearsThePointerAndLeavesTheMemoFile) {
    appendValue("something");
    ASSERT_TRUE(DBCOMMIT());
    const std::string before = memoBytes("t");
    // An empty value is stored as a blank pointer in the record alone, which is why the memo file
    // must stay the same byte for byte.
    ASSERT_TRUE(put("DATOS", Value::string("")));
    ASSERT_TRUE(DBCOMMIT());
    EXPECT_EQ(memoBytes("t"), before);
    EXPECT_EQ(bytesOf("t.dbf").substr(130 + 56, 10), std::string(10, ' '));
    // Starts at 99 so that the 0 checked below can only come from the call.
    uint32_t length = 99;
    ASSERT_EQ(call<Slot::GetVarLen>(currentArea(), uint16_t{2}, &length), kSuccess);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(get("DATOS"), Value::memo(""));
    EXPECT_EQ(appendValue("again"), 17u) << "the old value's block stays behind";
}

TEST_F(FptLayoutTest, ThePointerIsTheDigitsAmongItsTenCharacters) {
    const std::string value = test::everyByte(300);
    appendValue(value);
    DBCLOSEAREA();
    // The digits 0, 0, 0, 1 and 6 read as 16 once the blanks between them are skipped. The text is
    // exactly ten characters, so nothing beside the field changes, and the area is closed first
    // because patch writes to the file directly.
    patch("t.dbf", 130 + 56, " 0 0 0 1 6");
    ASSERT_TRUE(use("t"));
    EXPECT_EQ(get("DATOS").asString(), value);
    EXPECT_EQ(pointer("DATOS"), 16u);
}

TEST_F(FptLayoutTest, AssigningOnTheEmptyRecordChangesNothing) {
    const std::string before = memoBytes("t");
    // A new table has no records, so the area stands at the end of file. The assignment there
    // reports success but stores nothing and raises no error.
    ASSERT_TRUE(__EOF());
    EXPECT_EQ(call<Slot::PutValue>(currentArea(), uint16_t{2}, Value::string("lost")), kSuccess);
    EXPECT_EQ(memoBytes("t"), before);
    EXPECT_TRUE(takeRaised().empty());
}

TEST_F(FptLayoutTest, ZapLeavesA512ByteHeader) {
    appendValue(std::string(3000, 'z'));
    appendValue("b");
    ASSERT_TRUE(__DBZAP());
    const std::string memo = memoBytes("t");
    ASSERT_EQ(memo.size(), 512u);
    // Emptying leaves 512 bytes, so the next free block is 512 / 64 = 8 and not the 16 of a new
    // file. The signature at byte 512 is gone with the rest, and the next value starts there.
    EXPECT_EQ(memo.substr(0, 8), std::string("\0\0\0\x08\0\0\0\x40", 8));
    EXPECT_EQ(memo.substr(8), std::string(504, '\0'));
    EXPECT_EQ(__LASTREC().asInteger(), 0);
    EXPECT_EQ(appendValue("after"), 8u);
    DBCLOSEAREA();
    // One record is left, the one appended after the zap: header, 66 bytes and the closing 0x1A.
    EXPECT_EQ(bytesOf("t.dbf").size(), 130u + 66 + 1);
}

TEST_F(FptLayoutTest, ZapNeedsExclusiveUse) {
    appendValue("kept");
    DBCLOSEAREA();
    // Opened shared, unlike in the test above. The refused zap must leave both files alone: the
    // record is still counted, and the next free block stays 17, as "kept" with its header fills
    // only block 16.
    ASSERT_TRUE(use("t", true));
    EXPECT_FALSE(__DBZAP());
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{37, 1023}}));
    EXPECT_EQ(__LASTREC().asInteger(), 1);
    EXPECT_EQ(be32At(memoBytes("t"), 0), 17u);
}

// Fresh headers for the block sizes that files of other programs carry: 1024 / size at
// creation and 512 / size after emptying, integer division, 1 when the size is larger.
TEST(FptFreshHeader, NextFreeBlockFollowsTheBlockSize) {
    struct Case {
        uint16_t blockSize;
        uint32_t created;
        uint32_t emptied;
    };
    // Size 100 gives 1024 / 100 = 10, so the first value starts at byte 1000, inside the zeros
    // that end the header. Size 600 gives 512 / 600 = 0 after emptying, which is raised to 1
    // because block 0 holds the header fields.
    for (const Case c : {Case{1, 1024, 512}, Case{64, 16, 8}, Case{100, 10, 5}, Case{512, 2, 1},
                         Case{600, 1, 1}, Case{1024, 1, 1}, Case{4096, 1, 1}}) {
        EXPECT_EQ(fpt::freshNextFree(fpt::kCreatedHeaderSize, c.blockSize), c.created)
            << c.blockSize;
        EXPECT_EQ(fpt::freshNextFree(fpt::kEmptiedHeaderSize, c.blockSize), c.emptied)
            << c.blockSize;
    }
}

}  // namespace
}  // namespace cf
