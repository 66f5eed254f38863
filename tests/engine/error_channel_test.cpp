#include "engine/error_channel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/engine_fixture.h"

namespace cf {
namespace {

using ErrorChannelTest = test::EngineTest;

TEST_F(ErrorChannelTest, AppendsEveryTextAndEmptiesTheLogAtTheFirstWrite) {
    test::writeFile(dir_.file("Error.txt"), "previous run");
    errorChannelWrite("uno");
    EXPECT_EQ(errorLog(), "uno");
    errorChannelWrite("\r\n");
    // The length is passed because the text holds a zero byte, at which a plain literal would end.
    // Three, two and eight bytes make the 13 expected below.
    errorChannelWrite(std::string("dos\0tres", 8));
    EXPECT_EQ(errorLog(), std::string("uno\r\ndos\0tres", 13));
}

// The texts arrive as Windows-1252 bytes: the box shows them as they are, the log holds them
// in UTF-8 (accents, the euro sign of 0x80, the bytes the code page leaves unassigned).
TEST_F(ErrorChannelTest, TheLogHoldsTheTextsInUtf8) {
    struct Case {
        std::string text;
        std::string logged;
    };
    const Case cases[] = {
        {"Se detect\xF3 corrupci\xF3n", "Se detect\xC3\xB3 corrupci\xC3\xB3n"},
        {"Desbordamiento num\xE9rico", "Desbordamiento num\xC3\xA9rico"},
        {"Peliculas.cdx.da\xF1"
         "ado \x80",
         "Peliculas.cdx.da\xC3\xB1"
         "ado \xE2\x82\xAC"},
        {"\x81\x8D", "\xC2\x81\xC2\x8D"},
    };
    std::string expected;
    for (const Case& c : cases) {
        errorChannelWrite(c.text);
        expected += c.logged;
        EXPECT_EQ(boxes_.back().text, c.text);
    }
    EXPECT_EQ(errorLog(), expected);
}

TEST_F(ErrorChannelTest, ShowsEveryTextButCrLfInAStopBox) {
    errorChannelWrite("uno");
    // Only a text that is exactly one CR LF gets no box; two of them in a row, or one after a
    // word, are still shown.
    errorChannelWrite("\r\n");
    errorChannelWrite("\r\n\r\n");
    errorChannelWrite("dos\r\n");
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(boxes_[0].text, "uno");
    EXPECT_EQ(boxes_[1].text, "\r\n\r\n");
    EXPECT_EQ(boxes_[2].text, "dos\r\n");
    for (const auto& b : boxes_) {
        EXPECT_EQ(b.title, "Error");
        EXPECT_EQ(b.flags, kMessageBoxChannel);
    }
}

TEST_F(ErrorChannelTest, TextIsOnlyShownWhenTheLogCannotBeWritten) {
    setErrorLogDirectoryForTesting(dir_.file("no/such/dir"));
    errorChannelWrite("solo en pantalla");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "solo en pantalla");
}

// A log that cannot be written is said once on standard error; the texts are still shown.
// A symbolic link where the log goes is not followed: the file it points to keeps its bytes.
TEST_F(ErrorChannelTest, ALogThatCannotBeWrittenIsSaidOnStandardError) {
    test::writeFile(dir_.file("elsewhere.txt"), "keep");
    ASSERT_EQ(::symlink(dir_.file("elsewhere.txt").c_str(), dir_.file("Error.txt").c_str()), 0);
    ::testing::internal::CaptureStderr();
    errorChannelWrite("uno");
    errorChannelWrite("dos");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(test::readFile(dir_.file("elsewhere.txt")), "keep");
    EXPECT_EQ(said.find(dir_.file("Error.txt") + " cannot be written"), 0u) << said;
    EXPECT_EQ(said.find("cannot be written", said.find('\n')), std::string::npos) << said;
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "dos");
}

TEST_F(ErrorChannelTest, LogLivesBesideTheProgramUnlessATestMovesIt) {
    EXPECT_EQ(errorLogPath(), dir_.path() + "/Error.txt");
    // An empty directory brings back the default place.
    setErrorLogDirectoryForTesting("");
    const std::string path = errorLogPath();
    EXPECT_NE(path.find("/tests/engine/Error.txt"), std::string::npos) << path;
}

}  // namespace
}  // namespace cf
