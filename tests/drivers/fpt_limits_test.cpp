// The memo file's limits and damaged memo files: offsets past 4 GiB (in sparse files, so that
// no test writes gigabytes), a next free block that cannot take a value, block sizes of other
// programs, and values whose headers lie about them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "engine/commands.h"
#include "tests/drivers/fpt_fixture.h"

namespace cf {
namespace {

using test::be32At;
using test::MemoImage;
using test::Raised;

class FptLimitsTest : public test::FptTest {
protected:
    // A table of three records whose memo field points at `pointers`, beside the memo file.
    void writeTable(const std::vector<std::string>& pointers, const std::string& memo) {
        test::TableImage t;
        t.version = 0xF5;
        t.fields = {{"ME", "M", 10}};
        for (const std::string& p : pointers)
            t.records.push_back(" " + p);
        writeBytes("t.dbf", t.bytes());
        writeBytes("t.fpt", memo);
    }
    // Sets the next free block of the closed table's memo file.
    void setNextFree(uint32_t block) {
        std::string b(4, '\0');
        test::putBe32(b, 0, block);
        patch("t.fpt", 0, b);
    }
    // Makes the closed table's memo file reach its next free block of 64-byte blocks (a
    // sparse file), as a file that holds values up to there does.
    void growToNextFree(uint32_t block) {
        ASSERT_EQ(::truncate(path("t.fpt").c_str(), static_cast<off_t>(uint64_t{block} * 64)), 0);
    }
    std::string readAt(uint64_t offset, size_t length) {
        std::string out(length, '\0');
        const platform::Handle h = platform::env().open(path("t.fpt"), platform::Access::ReadOnly,
                                                        platform::Share::Shared);
        EXPECT_EQ(platform::env().read(h, offset, out.data(), length),
                  static_cast<int64_t>(length));
        platform::env().close(h);
        return out;
    }
};

// Offsets are block number times block size in 64 bits: values at and across 4 GiB land where
// they belong and read back, in a file that holds a hole below them.
TEST_F(FptLimitsTest, TheMemoFileGrowsPast4GiB) {
    ASSERT_TRUE(create("t", {{"ME", "M", 10}}));
    DBCLOSEAREA();
    struct Case {
        uint32_t nextFree;  // of blocks of 64 bytes
        size_t length;
    };
    const uint32_t at4GiB = 1u << 26;
    for (const Case c :
         {Case{at4GiB - 1, 5000}, Case{at4GiB + 100, 1000}, Case{0xFFFFFFF0u, 100}}) {
        growToNextFree(c.nextFree);
        setNextFree(c.nextFree);
        ASSERT_TRUE(use("t"));
        ASSERT_TRUE(DBAPPEND());
        const std::string value = test::everyByte(c.length, 7);
        ASSERT_TRUE(put("ME", Value::memo(value)));
        EXPECT_EQ(pointer("ME"), c.nextFree);
        DBCLOSEAREA();
        const uint64_t offset = uint64_t{c.nextFree} * 64;
        EXPECT_EQ(readAt(offset + 8, c.length), value) << c.nextFree;
        EXPECT_EQ(be32At(readAt(offset, 8), 4), c.length);
        EXPECT_EQ(be32At(readAt(0, 4), 0), c.nextFree + (c.length + 8 + 63) / 64);
        ASSERT_TRUE(use("t"));
        ASSERT_TRUE(DBGOBOTTOM());
        EXPECT_TRUE(get("ME").asString() == value) << c.nextFree;
        DBCLOSEAREA();
    }
    struct stat st {};
    ASSERT_EQ(::stat(path("t.fpt").c_str(), &st), 0);
    EXPECT_GT(static_cast<uint64_t>(st.st_size), uint64_t{0xFFFFFFF0u} * 64);
    EXPECT_LT(st.st_blocks * 512, 1 << 20) << "a sparse file: only the values' blocks are there";
}

// A value whose blocks would carry the next free block beyond 32 bits cannot be stored: it is
// a write failure, the field keeps its value and the memo file is unchanged.
TEST_F(FptLimitsTest, AValueThatDoesNotFitTheBlockNumbersIsAWriteFailure) {
    ASSERT_TRUE(create("t", {{"ME", "M", 10}}));
    ASSERT_TRUE(DBAPPEND());
    ASSERT_TRUE(put("ME", Value::memo("old")));
    DBCLOSEAREA();
    growToNextFree(0xFFFFFFF0u);
    setNextFree(0xFFFFFFF0u);
    ASSERT_TRUE(use("t"));
    // The first bytes, read past the table's share mode (the file is 275 GB, sparse).
    auto head = [&] {
        std::string out(2048, '\0');
        std::ifstream(path("t.fpt"), std::ios::binary).read(out.data(), 2048);
        return out;
    };
    const std::string before = head();
    EXPECT_FALSE(put("ME", Value::memo(std::string(16 * 64, 'n'))));
    const ErrorObject e = lastError();
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{24, 1011}}));
    EXPECT_EQ(e.get("FILENAME"), Value::string(path("t.fpt")));
    EXPECT_EQ(pointer("ME"), 16u);
    EXPECT_EQ(get("ME").asString(), "old");
    EXPECT_EQ(head(), before);
    // 15 blocks still fit.
    EXPECT_TRUE(put("ME", Value::memo(std::string(15 * 64 - 8, 'y'))));
    EXPECT_EQ(pointer("ME"), 0xFFFFFFF0u);
}

TEST_F(FptLimitsTest, ANextFreeBlockInsideTheHeaderFieldsIsNotWrittenOver) {
    MemoImage m;
    m.nextFree = 0;
    writeTable({"          "}, m.bytes());
    const std::string before = memoBytes("t");
    EXPECT_FALSE(use("t"));
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{32, 1012}}));
    EXPECT_EQ(memoBytes("t"), before);
}

// A next free block must fit the file: at or past the end of its values (else the next value
// lands on others), not farther past it than one value reaches (else one small value makes a
// file of hundreds of gigabytes), with a block size that a writer of these files uses. Any
// other is corruption at open, and nothing is written.
TEST_F(FptLimitsTest, ANextFreeBlockThatDoesNotFitTheFileIsCorruption) {
    struct Case {
        const char* what;
        uint32_t nextFree;
        uint32_t blockSize;
    };
    // Values at blocks 8 and 10 of 64 bytes: the file ends at 10 * 64 + 8 + 40 = 688 bytes.
    const Case damaged[] = {
        {"next free block at the first value", 8, 64},
        {"next free block inside the last value", 10, 64},
        {"next free block near 2^32", 0xFFFFFFF0u, 64},
        {"next free block 2^27: 8 GiB past the end", 1u << 27, 64},
        {"block size 65535", 11, 65535},
        {"block size 0", 11, 0},
    };
    for (const Case& c : damaged) {
        MemoImage m;
        m.nextFree = c.nextFree;
        m.blockSizeField = c.blockSize;
        m.values = {{8, std::string(70, 'a')}, {10, std::string(40, 'b')}};
        writeTable({"         8", "        10"}, m.bytes());
        const std::string table = bytesOf("t.dbf"), memo = memoBytes("t");
        EXPECT_FALSE(use("t")) << c.what;
        const std::vector<Raised> raised = takeRaised();
        EXPECT_EQ(raised, (std::vector<Raised>{{32, 1012}})) << c.what;
        EXPECT_EQ(bytesOf("t.dbf"), table) << c.what;
        EXPECT_EQ(memoBytes("t"), memo) << c.what;
    }
    // Next free blocks that a writer leaves: right after the last value; beyond the end by the
    // blocks of a value whose placement was cut short; a fresh header whose length is no
    // multiple of the block size (1024 / 100 = 10 blocks); the same after emptying.
    for (const uint32_t nextFree : {11u, 11u + 40000}) {
        MemoImage m;
        m.nextFree = nextFree;
        m.values = {{8, std::string(70, 'a')}, {10, std::string(40, 'b')}};
        writeTable({"         8", "        10"}, m.bytes());
        ASSERT_TRUE(use("t")) << nextFree;
        EXPECT_EQ(get("ME").asString(), std::string(70, 'a'));
        ASSERT_TRUE(DBSKIP());
        ASSERT_TRUE(put("ME", Value::memo(std::string(200, 'c'))));
        EXPECT_EQ(pointer("ME"), nextFree);
        DBCLOSEAREA();
    }
    for (const size_t headerSize : {size_t{1024}, size_t{512}}) {
        MemoImage m;
        m.headerSize = headerSize;
        m.blockSizeField = 100;
        m.nextFree = static_cast<uint32_t>(headerSize / 100);
        writeTable({"          "}, m.bytes());
        ASSERT_TRUE(use("t")) << headerSize;
        ASSERT_TRUE(put("ME", Value::memo("first")));
        EXPECT_EQ(pointer("ME"), headerSize / 100);
        DBCLOSEAREA();
    }
    EXPECT_TRUE(takeRaised().empty());
}

// A next free block that does not fit the file matters only for placing new values: opened
// read-only, the table reads every value (the block size is usable); opened for writing it is
// refused as above, and nothing is written.
TEST_F(FptLimitsTest, ANextFreeBlockThatDoesNotFitTheFileLetsTheValuesBeRead) {
    for (const uint32_t nextFree : {0u, 8u, 10u, 0xFFFFFFF0u}) {
        MemoImage m;
        m.nextFree = nextFree;
        m.values = {{8, std::string(70, 'a')}, {10, std::string(40, 'b')}};
        writeTable({"         8", "        10", "          "}, m.bytes());
        const std::string memo = memoBytes("t");
        ASSERT_TRUE(use("t", false, true)) << nextFree;
        EXPECT_EQ(get("ME").asString(), std::string(70, 'a')) << nextFree;
        ASSERT_TRUE(DBSKIP());
        EXPECT_EQ(get("ME").asString(), std::string(40, 'b')) << nextFree;
        DBCLOSEAREA();
        EXPECT_TRUE(takeRaised().empty()) << nextFree;
        EXPECT_FALSE(use("t")) << nextFree;
        EXPECT_EQ(takeRaised(), (std::vector<Raised>{{32, 1012}})) << nextFree;
        EXPECT_EQ(memoBytes("t"), memo) << nextFree;
    }
}

// In shared use the next free block is read at every placement: one that another program
// damaged after the opening is refused there, and the file stays as it was.
TEST_F(FptLimitsTest, ANextFreeBlockDamagedAfterTheOpeningPlacesNothing) {
    MemoImage m;
    m.nextFree = 11;
    m.values = {{8, std::string(70, 'a')}, {10, std::string(40, 'b')}};
    writeTable({"         8", "        10"}, m.bytes());
    ASSERT_TRUE(use("t", true));
    patch("t.fpt", 0, std::string("\0\0\0\x08", 4));
    const std::string memo = memoBytes("t");
    ASSERT_TRUE(DBRLOCK());
    EXPECT_FALSE(put("ME", Value::memo(std::string(300, 'n'))));
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{32, 1012}}));
    EXPECT_EQ(memoBytes("t"), memo);
    EXPECT_EQ(get("ME").asString(), std::string(70, 'a'));
}

// Block sizes that other programs write: values are placed, moved and found by them.
TEST_F(FptLimitsTest, ValuesFollowTheFilesBlockSize) {
    for (const uint32_t blockSize : {1u, 32u, 100u, 512u, 4096u, 0x12340040u}) {
        MemoImage m;
        m.blockSizeField = blockSize;
        const uint32_t size = blockSize & 0xFFFF;
        m.nextFree = static_cast<uint32_t>((512 + size - 1) / size);
        writeTable({"          ", "          "}, m.bytes());
        ASSERT_TRUE(use("t"));
        const std::string a = test::everyByte(700, 1), b = test::everyByte(90, 2);
        ASSERT_TRUE(put("ME", Value::memo(a)));
        EXPECT_EQ(pointer("ME"), m.nextFree) << blockSize;
        ASSERT_TRUE(DBSKIP());
        ASSERT_TRUE(put("ME", Value::memo(b)));
        EXPECT_EQ(pointer("ME"), m.nextFree + (700 + 8 + size - 1) / size) << blockSize;
        ASSERT_TRUE(__DBZAP());
        EXPECT_EQ(be32At(memoBytes("t"), 0), size > 512 ? 1 : 512 / size) << blockSize;
        EXPECT_EQ(be32At(memoBytes("t"), 4), size) << blockSize;
        DBCLOSEAREA();
    }
    EXPECT_TRUE(takeRaised().empty());
}

// What a damaged pointer or value header gives. Pointers: beyond the end of the file, at a
// value whose length reaches beyond the end, at a value of another type than text.
TEST_F(FptLimitsTest, DamagedValuesAreCorruptionOrNoValue) {
    MemoImage m;
    m.nextFree = 12;
    m.values = {{8, "truncated", 1, 0x7FFFFFF0}, {10, "PICT", 0}, {11, "", 5}};
    writeTable({"      9999", "         8", "        10", "        11"}, m.bytes());
    ASSERT_TRUE(use("t"));
    EXPECT_EQ(get("ME"), Value::memo("")) << "no value beyond the end of the file";
    EXPECT_TRUE(takeRaised().empty());

    ASSERT_TRUE(DBSKIP());
    uint32_t length = 0;
    EXPECT_NE(call<Slot::GetVarLen>(currentArea(), uint16_t{0}, &length), kSuccess);
    EXPECT_EQ(length, 0u) << "a length the file cannot hold is not answered";
    const ErrorObject e = lastError();
    EXPECT_EQ(takeRaised(), (std::vector<Raised>{{32, 1012}}));
    EXPECT_EQ(e.get("FILENAME"), Value::string(path("t.fpt")));

    // Another type's length reads as 1: its first byte, or nothing when it holds none.
    ASSERT_TRUE(DBSKIP());
    EXPECT_EQ(get("ME").asString(), "P");
    ASSERT_TRUE(DBSKIP());
    EXPECT_EQ(get("ME").asString(), " ");
    EXPECT_TRUE(takeRaised().empty());
}

// A rewrite trusts the old value's header only when it describes a value inside the file:
// a damaged length must not let the new value run over what follows.
TEST_F(FptLimitsTest, ADamagedOldValueIsNotRewrittenInPlace) {
    MemoImage m;
    m.nextFree = 10;
    m.values = {{8, "abc", 1, 100000}, {9, "neighbour"}};
    writeTable({"         8", "         9"}, m.bytes());
    ASSERT_TRUE(use("t"));
    EXPECT_TRUE(put("ME", Value::memo(std::string(200, 'n'))));
    EXPECT_EQ(pointer("ME"), 10u);
    ASSERT_TRUE(DBSKIP());
    EXPECT_EQ(get("ME").asString(), "neighbour");
}

// With blocks of one byte, a pointer of 1 finds a "value" in the header's own fields, whose
// length would make room for a small value: it is not written there.
TEST_F(FptLimitsTest, APointerIntoTheHeaderFieldsIsNotRewrittenInPlace) {
    MemoImage m;
    m.blockSizeField = 1;
    m.nextFree = 512;
    writeTable({"         1"}, m.bytes());
    ASSERT_TRUE(use("t"));
    EXPECT_TRUE(put("ME", Value::memo("ab")));
    EXPECT_EQ(pointer("ME"), 512u);
    const std::string memo = memoBytes("t");
    EXPECT_EQ(be32At(memo, 0), 512u + 10);
    EXPECT_EQ(be32At(memo, 4), 1u);
}

}  // namespace
}  // namespace cf
