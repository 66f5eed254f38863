// Whole files read and written in pieces, around the piece size, with transfers that move
// less than they were asked for and transfers that fail.
#include "platform/whole_file.h"

#include "platform/fault_env.h"
#include "test_support.h"

namespace cf::platform::test {
namespace {

class WholeFileTest : public PlatformTest {
protected:
    // The tests install a FaultEnv that lives on their own stack. When an ASSERT leaves a test
    // early, this still drops the pointer to it before the base class cleans up.
    void TearDown() override {
        setEnv(nullptr);
        PlatformTest::TearDown();
    }
};

// Each byte depends only on its index, so a shorter pattern is a prefix of a longer one. The i /
// 251 term keeps the bytes from repeating every 256: byte 0 is 0, but byte 256 is (1792 + 1) &
// 0xFF = 1, so a piece put in the wrong place shows.
std::string patterned(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST_F(WholeFileTest, SizesAroundThePieceRoundTripByteForByte) {
    for (size_t length : {size_t{0}, size_t{1}, kWholeFilePiece - 1, kWholeFilePiece,
                          kWholeFilePiece + 1, 3 * kWholeFilePiece + 17}) {
        const std::string bytes = patterned(length);
        const std::string file = path(std::string("f").append(std::to_string(length)));
        // A longer file is cut to the new bytes.
        writeFile(file, std::string(length + 5000, 'x'));
        ASSERT_TRUE(writeWholeFile(file, bytes)) << length;
        EXPECT_EQ(readFile(file), bytes) << length;
        // The text already there must survive, as reading appends to the string.
        std::string back = "kept:";
        ASSERT_TRUE(readWholeFile(file, &back)) << length;
        EXPECT_EQ(back, "kept:" + bytes) << length;
    }
}

TEST_F(WholeFileTest, ShortTransfersStillMoveEveryByte) {
    const std::string bytes = patterned(2 * kWholeFilePiece + 3);
    const std::string file = path("short.bin");
    // The file must exist first: writeWholeFile does not create one, as the missing.tmp case below
    // shows.
    writeFile(file, "");
    FaultEnv faults;
    setEnv(&faults);
    faults.setShortReads(true);
    faults.setShortWrites(true);
    ASSERT_TRUE(writeWholeFile(file, bytes));
    std::string back;
    ASSERT_TRUE(readWholeFile(file, &back));
    setEnv(nullptr);
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(readFile(file), bytes);
}

TEST_F(WholeFileTest, FailuresAnswerFalseWithTheirCode) {
    std::string back;
    EXPECT_FALSE(readWholeFile(path("missing.jpg"), &back));
    EXPECT_EQ(fs().lastError(), kOsFileNotFound);
    EXPECT_FALSE(writeWholeFile(path("missing.tmp"), "abc"));
    EXPECT_TRUE(back.empty());

    const std::string file = path("f.bin");
    writeFile(file, patterned(3 * kWholeFilePiece));
    FaultEnv faults;
    setEnv(&faults);
    faults.failReadAt(2, kOsAccessDenied);
    EXPECT_FALSE(readWholeFile(file, &back));
    EXPECT_EQ(faults.lastError(), kOsAccessDenied);
    // The second read fails, so the piece from the first stays in the string although the answer
    // is false.
    EXPECT_EQ(back, patterned(kWholeFilePiece));
    faults.failWriteAt(1, kOsDiskFull);
    EXPECT_FALSE(writeWholeFile(file, "new"));
    EXPECT_EQ(faults.lastError(), kOsDiskFull);
    // Failed transfers must close their handles too.
    EXPECT_EQ(faults.counts().closes, faults.counts().opens);
}

}  // namespace
}  // namespace cf::platform::test
