/*
 * Checks the conversions between civil dates, Julian day numbers, the eight digits that tables
 * store and text in a date format. Zero is the empty date they share: a day that does not exist or
 * text that does not parse becomes 0, and 0 is written back as blanks. The expected day numbers
 * are literals, so a mistake made the same way in both directions still shows.
 */
#include "engine/date.h"

#include <gtest/gtest.h>

namespace cf {
namespace {

TEST(Date, JulianDayNumbersRoundTrip) {
    struct Case {
        int y, m, d;
        int32_t julian;
    };
    const Case cases[] = {
        {2000, 1, 1, 2451545},   {1970, 1, 1, 2440588},  {2008, 3, 3, 2454529},
        {1900, 2, 28, 2415079},  {2000, 2, 29, 2451604}, {1, 1, 1, 1721426},
        {9999, 12, 31, 5373484},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(julianFromCivil(c.y, c.m, c.d), c.julian) << c.y << "-" << c.m << "-" << c.d;
        const CivilDate back = civilFromJulian(c.julian);
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.m);
        EXPECT_EQ(back.day, c.d);
    }
}

// 1900 divides by 100 but not by 400, so it has no 29 February, while 2000 in the round trip above
// has one. Years 0 and 10000 lie just outside the accepted 1 to 9999.
TEST(Date, DaysThatDoNotExistAreTheEmptyDate) {
    for (auto [y, m, d] : {std::tuple{1900, 2, 29},
                           {2023, 2, 29},
                           {2024, 4, 31},
                           {2024, 13, 1},
                           {2024, 0, 1},
                           {2024, 1, 0},
                           {0, 1, 1},
                           {10000, 1, 1}})
        EXPECT_EQ(julianFromCivil(y, m, d), 0) << y << "-" << m << "-" << d;
    EXPECT_EQ(julianFromCivil(2024, 2, 29), 2460370);
}

TEST(Date, DigitsAsTheTablesStoreThem) {
    EXPECT_EQ(dateToDigits(2454529), "20080303");
    EXPECT_EQ(dateToDigits(0), "        ");
    EXPECT_EQ(dateFromDigits("20080303"), 2454529);
    // "2008-3-3" is eight characters long, so checking the length alone would let it through.
    for (const char* bad : {"        ", "2008033", "2008-3-3", "20081303", "abcdefgh", ""})
        EXPECT_EQ(dateFromDigits(bad), 0) << bad;
}

TEST(Date, TextInTheDateFormat) {
    EXPECT_EQ(dateToText(2454529, "dd/mm/yyyy"), "03/03/2008");
    EXPECT_EQ(dateToText(julianFromCivil(1999, 12, 24), "mm/dd/yy"), "12/24/99");
    EXPECT_EQ(dateToText(0, "dd/mm/yyyy"), "  /  /    ");
    EXPECT_EQ(dateFromText("03/03/2008", "dd/mm/yyyy"), 2454529);
    // The two-digit year 99 is read back as 1999.
    EXPECT_EQ(dateFromText("12/24/99", "mm/dd/yy"), julianFromCivil(1999, 12, 24));
    EXPECT_EQ(dateFromText("31/02/2008", "dd/mm/yyyy"), 0);
    EXPECT_EQ(dateFromText("  /  /    ", "dd/mm/yyyy"), 0);
    EXPECT_EQ(dateFromText("03/03", "dd/mm/yyyy"), 0);
}

}  // namespace
}  // namespace cf
