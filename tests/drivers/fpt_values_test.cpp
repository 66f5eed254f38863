// Every byte value survives: values of the lengths that lie on block and piece boundaries, up
// to 65535 blocks and beyond, and a 20 MB picture, holding 0x00 and 0x1A, written, rewritten
// larger and smaller and read back identical, also after closing and reopening.
#include <gtest/gtest.h>

#include "engine/commands.h"
#include "tests/drivers/fpt_fixture.h"

namespace cf {
namespace {

constexpr size_t kMaxBlocksOf16Bits = 65535 * 64 - 8;  // the most that 65535 blocks hold
constexpr size_t kPicture = 20 * 1024 * 1024;

class FptValuesTest : public test::FptTest, public ::testing::WithParamInterface<size_t> {
protected:
    void SetUp() override {
        FptTest::SetUp();
        ASSERT_TRUE(create("t", {{"NU", "N", 4}, {"PIC", "M", 10}, {"NOTA", "M", 10}}));
        appendNumbered(2);
    }
    void expectRecord(int recNo, const std::string& pic, const std::string& nota) {
        ASSERT_TRUE(DBGOTO(Value::integer(recNo)));
        uint32_t length = 0;
        ASSERT_EQ(call<Slot::GetVarLen>(currentArea(), uint16_t{1}, &length), kSuccess);
        EXPECT_EQ(length, pic.size()) << "record " << recNo;
        const Value v = get("PIC");
        EXPECT_TRUE(v.isMemo());
        // Compared as a whole and by size first: a mismatch of megabytes is not printed.
        EXPECT_EQ(v.asString().size(), pic.size()) << "record " << recNo;
        EXPECT_TRUE(v.asString() == pic) << "record " << recNo;
        EXPECT_TRUE(get("NOTA").asString() == nota) << "record " << recNo;
    }
    void assign(int recNo, const char* field, const std::string& value) {
        ASSERT_TRUE(DBGOTO(Value::integer(recNo)));
        ASSERT_TRUE(put(field, Value::memo(value)));
    }
};

TEST_P(FptValuesTest, WrittenRewrittenAndReopenedIdentically) {
    const size_t length = GetParam();
    const std::string first = test::everyByte(length, 1);
    const std::string other = test::everyByte(length, 2);
    const std::string larger = test::everyByte(length * 2 + 100, 3);
    const std::string smaller = test::everyByte(length / 2, 4);
    assign(1, "PIC", first);
    assign(1, "NOTA", "nota 1");
    assign(2, "PIC", other);
    expectRecord(1, first, "nota 1");
    expectRecord(2, other, "");

    assign(1, "PIC", larger);
    expectRecord(1, larger, "nota 1");
    const uint64_t moved = pointer("PIC");
    assign(1, "PIC", smaller);
    if (!smaller.empty()) {
        EXPECT_EQ(pointer("PIC"), moved) << "a smaller value stays in place";
    }
    expectRecord(1, smaller, "nota 1");
    expectRecord(2, other, "");
    EXPECT_TRUE(takeRaised().empty());

    DBCLOSEAREA();
    ASSERT_TRUE(use("t"));
    expectRecord(1, smaller, "nota 1");
    expectRecord(2, other, "");
    EXPECT_TRUE(takeRaised().empty());
}

std::string lengthName(const ::testing::TestParamInfo<size_t>& info) {
    return "Bytes" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(Lengths, FptValuesTest,
                         ::testing::Values(0, 1, 8, 56, 57, 4096, 4097, 8184, 8185,
                                           kMaxBlocksOf16Bits, kPicture),
                         lengthName);

// The number of blocks of a value is counted in 32 bits: the next free block moves past a
// value of 65535 blocks or more by exactly its blocks.
TEST_F(FptValuesTest, ValuesOfMoreThan65535BlocksKeepTheirBlocks) {
    struct Case {
        size_t length;
        uint64_t blocks;
    };
    uint64_t next = 16;
    for (const Case c : {Case{kMaxBlocksOf16Bits, 65535}, Case{kMaxBlocksOf16Bits + 1, 65536},
                         Case{kPicture, (kPicture + 8 + 63) / 64}}) {
        ASSERT_TRUE(DBAPPEND());
        const std::string value = test::everyByte(c.length, 5);
        ASSERT_TRUE(put("PIC", Value::memo(value)));
        EXPECT_EQ(pointer("PIC"), next) << c.length;
        next += c.blocks;
        EXPECT_EQ(test::be32At(memoBytes("t"), 0), next) << c.length;
        EXPECT_EQ(get("PIC").asString().size(), c.length);
    }
}

}  // namespace
}  // namespace cf
