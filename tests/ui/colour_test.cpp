/*
 * Checks that a colour number becomes an opaque QColor with red in its low byte, green in the next
 * and blue in the third. A table of numbers and expected channels feeds one parameterised test,
 * while a plain test pins the named constants to their decimal values.
 */
#include "ui/colour.h"

#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

namespace cf::ui {
namespace {

struct ColourCase {
    ColourRef ref;
    int red, green, blue;
};

// GoogleTest finds this by argument-dependent lookup and prints the number of a failing case
// instead of its raw bytes.
void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << "colour " << c.ref;
}

class ColourFromRefTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourFromRefTest, RedIsTheLowByte) {
    const ColourCase& c = GetParam();
    const QColor colour = colourFromRef(c.ref);
    EXPECT_EQ(colour.red(), c.red);
    EXPECT_EQ(colour.green(), c.green);
    EXPECT_EQ(colour.blue(), c.blue);
    // Alpha is 255 even for 0x00123456, whose high byte is zero.
    EXPECT_EQ(colour.alpha(), 255);
}

INSTANTIATE_TEST_SUITE_P(
    ProgramColours, ColourFromRefTest,
    ::testing::Values(ColourCase{kBlack, 0, 0, 0}, ColourCase{kRed, 255, 0, 0},
                      ColourCase{kOlive, 128, 128, 0}, ColourCase{kGreen, 0, 255, 0},
                      ColourCase{kYellow, 255, 255, 0}, ColourCase{kCyan, 0, 255, 255},
                      ColourCase{kWhite, 255, 255, 255},
                      // Distinct bytes show the order; the high byte is not a colour.
                      ColourCase{0x00123456, 0x56, 0x34, 0x12},
                      ColourCase{0xFF123456, 0x56, 0x34, 0x12}));

TEST(ColourConstantsTest, MatchTheProgramsNumbers) {
    EXPECT_EQ(kRed, 255u);
    // 32896 is 0x8080, so red and green are both 128.
    EXPECT_EQ(kOlive, 32896u);
    EXPECT_EQ(kGreen, 65280u);
    EXPECT_EQ(kYellow, 65535u);
    EXPECT_EQ(kCyan, 16776960u);
    EXPECT_EQ(kWhite, 16777215u);
}

}  // namespace
}  // namespace cf::ui
