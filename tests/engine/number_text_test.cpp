#include "engine/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace cf {
namespace {

TEST(NumberText, RightAlignedRoundedHalvesAwayFromZero) {
    struct Case {
        double value;
        int width, decimals;
        const char* text;  // nullptr: does not fit
    };
    const Case cases[] = {
        {1.5, 5, 0, "    2"},       {2.5, 3, 0, "  3"},
        {-1.5, 4, 0, "  -2"},       {12345, 4, 0, nullptr},
        {1234, 4, 0, "1234"},       {-123, 4, 0, "-123"},
        {-1234, 4, 0, nullptr},     {3.14159, 6, 2, "  3.14"},
        {2.675, 5, 2, " 2.68"},     {0.005, 5, 2, " 0.01"},
        {-0.004, 5, 2, " 0.00"},    {0, 10, 0, "         0"},
        {99.995, 6, 2, "100.00"},   {99.995, 5, 2, nullptr},
        {7, 6, 2, "  7.00"},        {1e15, 16, 0, "1000000000000000"},
        {0.5, 1, 0, "1"},           {-0.5, 2, 0, "-1"},
        {123.456, 7, 3, "123.456"},
    };
    for (const Case& c : cases) {
        const auto text = numberToText(c.value, c.width, c.decimals);
        if (c.text) {
            ASSERT_TRUE(text.has_value()) << c.value;
            EXPECT_EQ(*text, c.text) << c.value;
        } else {
            EXPECT_FALSE(text.has_value()) << c.value << " gave " << text.value_or("");
        }
    }
    EXPECT_EQ(numberToTextOrStars(12345, 4, 0), "****");
    EXPECT_FALSE(numberToText(1.0 / 0.0, 10, 0).has_value());
}

TEST(NumberText, ReadsAsNumericFieldsHoldThem) {
    struct Case {
        const char* text;
        double value;
        bool integral;
    };
    const Case cases[] = {
        {"    42", 42, true}, {"\t -3.25", -3.25, false}, {"12a34", 12, true},
        {"", 0, true},        {"   ", 0, true},           {"  -", 0, true},
        {" 1.", 1, false},    {"**********", 0, true},    {" 007", 7, true},
    };
    for (const Case& c : cases) {
        bool integral = false;
        EXPECT_DOUBLE_EQ(numberFromText(c.text, &integral), c.value) << c.text;
        EXPECT_EQ(integral, c.integral) << c.text;
    }
}

// Field text may carry an exponent, as other programs write numbers; VAL's reading (the plain
// one) still stops at the "E".
TEST(NumberText, FieldTextReadsAnExponent) {
    struct Case {
        const char* text;
        double field, plain;
        bool integral;
    };
    const Case cases[] = {
        {"1.111049E-01", 0.1111049, 1.111049, false},
        {"  -2.5e+02", -250, -2.5, false},
        {"3E2", 300, 3, false},
        {"-7.25e1", -72.5, -7.25, false},
        {"1E", 1, 1, true},
        {"2e+", 2, 2, true},
        {"4E-x", 4, 4, true},
        {"E5", 0, 0, true},
        {"  12.5", 12.5, 12.5, false},
        {"1.5E3abc", 1500, 1.5, false},
    };
    for (const Case& c : cases) {
        bool integral = false;
        EXPECT_DOUBLE_EQ(numberFromFieldText(c.text, &integral), c.field) << c.text;
        EXPECT_EQ(integral, c.integral) << c.text;
        EXPECT_DOUBLE_EQ(numberFromText(c.text), c.plain) << c.text;
    }
    EXPECT_EQ(numberFromFieldText("1.111049E-01"), std::strtod("1.111049E-01", nullptr));
}

// Every digit count on both sides of the fifteen digits that a double holds exactly, with and
// without decimals: the value read is the one, bit for bit, that the C library's conversion
// of the same digits gives, and the sign of a negative zero is kept.
TEST(NumberText, ReadsEveryDigitCountAsTheLibraryConversionDoes) {
    std::mt19937_64 random(97);
    for (int digits = 1; digits <= 19; ++digits) {
        for (int decimals = 0; decimals < digits; ++decimals) {
            for (int round = 0; round < 40; ++round) {
                std::string number;
                for (int d = 0; d < digits; ++d) {
                    if (d == digits - decimals && decimals > 0) number += '.';
                    number += static_cast<char>('0' + random() % 10);
                }
                const bool negative = random() % 2 == 0;
                const std::string text = std::string("  ") + (negative ? "-" : "") + number;
                const double expected = std::strtod(number.c_str(), nullptr);
                const double read = numberFromText(text);
                EXPECT_EQ(read, negative ? -expected : expected) << text;
                EXPECT_EQ(std::signbit(read), negative) << text;
            }
        }
    }
}

// The digits of |value| in `decimals` places as the C library shows them in three places
// more, the first of those three rounding half away from zero; the sign when a digit is not
// zero. The text a numeric field must hold, right-aligned.
std::string libraryText(double value, int width, int decimals) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals + 3, std::fabs(value));
    std::string digits(buffer);
    const size_t point = digits.find('.');
    digits.erase(point, 1);
    const size_t keep = point + static_cast<size_t>(decimals);
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    for (size_t i = digits.size(); up;) {
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            break;
        }
        --i;
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            break;
        }
    }
    std::string integer = digits.substr(0, digits.size() - static_cast<size_t>(decimals));
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size() - 1));
    if (integer.empty()) integer.assign(1, '0');
    std::string text = integer;
    if (decimals > 0)
        text.append(".").append(digits.substr(digits.size() - static_cast<size_t>(decimals)));
    if (value < 0 && text.find_first_of("123456789") != std::string::npos)
        text.insert(text.begin(), '-');
    return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(text.size()))),
                       ' ') +
           text;
}

// Numbers of every magnitude a field holds and beyond, integers, values a hair away from a
// half, and exact halves in binary, against the C library's digits.
TEST(NumberText, WritesTheDigitsTheLibraryConversionShows) {
    std::mt19937_64 random(5);
    std::vector<double> values = {
        0.0, -0.0, 0.125, 2.675, 1.005, 0.045, 2.5e-4, 0.49995, 1e15, 123456789.5, 1e-30, -1e-30,
        1e19, 1e20, 1e22, 1.5e25, -7.125, 4503599627370495.5,
        // whole numbers on both sides of 2^53
        1.0, -1.0, 9.0, 10.0, 99.0, -100.0, 1000000.0, 9007199254740991.0, -9007199254740991.0,
        9007199254740992.0, 9007199254740994.0, 18014398509481984.0};
    for (int round = 0; round < 6000; ++round) {
        const int magnitude = static_cast<int>(random() % 46) - 22;  // 10^-22 to 10^23
        const double unit = std::uniform_real_distribution<double>(0.1, 1.0)(random);
        double v = unit * std::pow(10.0, magnitude);
        if (round % 5 == 0) v = std::round(v * 1000) / 1000 + 0.0005;  // near a half
        if (round % 7 == 0) v = std::floor(v);
        values.push_back(round % 2 ? v : -v);
    }
    for (const double v : values) {
        for (const int decimals : {0, 1, 2, 3, 4, 7, 12, 16, 20}) {
            const std::string expected = libraryText(v, 60, decimals);
            if (expected.size() > 60) continue;
            const auto text = numberToText(v, 60, decimals);
            ASSERT_TRUE(text.has_value()) << v << " with " << decimals;
            ASSERT_EQ(*text, expected) << v << " with " << decimals;
            // One character less than the text needs does not fit.
            const int length = static_cast<int>(expected.size() - expected.find_first_not_of(' '));
            EXPECT_FALSE(numberToText(v, length - 1, decimals).has_value()) << v;
            EXPECT_TRUE(numberToText(v, length, decimals).has_value()) << v;
        }
    }
}

}  // namespace
}  // namespace cf
