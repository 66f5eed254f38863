#include "engine/windows1252.h"

#include <gtest/gtest.h>

namespace cf {
namespace {

TEST(Windows1252, EveryByteRoundTripsThroughUtf8) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(windows1252FromUtf8(utf8FromWindows1252(byte)), byte) << b;
    }
}

TEST(Windows1252, CharactersOfTheCodePage) {
    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    // 0x81 has no character in the code page and maps to the control character of the same number,
    // which is what lets all 256 bytes round trip.
    const Case cases[] = {
        {'A', "A"},         {0xE9, "\xC3\xA9"},     {0xF1, "\xC3\xB1"},
        {0xD1, "\xC3\x91"}, {0x80, "\xE2\x82\xAC"}, {0x9F, "\xC5\xB8"},
        {0x81, "\xC2\x81"}, {0xA0, "\xC2\xA0"},     {0x96, "\xE2\x80\x93"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8FromWindows1252(std::string(1, static_cast<char>(c.byte))), c.utf8);
        EXPECT_EQ(windows1252FromUtf8(c.utf8), std::string(1, static_cast<char>(c.byte)));
    }
}

TEST(Windows1252, WhatTheCodePageCannotHoldBecomesAQuestionMark) {
    EXPECT_EQ(windows1252FromUtf8("\xE6\x97\xA5"), "?");      // a CJK character
    EXPECT_EQ(windows1252FromUtf8("\xF0\x9F\x8E\xAC"), "?");  // outside the basic plane
    EXPECT_EQ(windows1252FromUtf8("a\xFF"
                                  "b"),
              "a?b");                                       // malformed byte
    EXPECT_EQ(windows1252FromUtf8("\xC3"), "?");            // cut sequence
    // An invalid sequence is replaced byte by byte: two bytes give two marks here and the three of
    // the surrogate give three, while a valid character gives one mark whatever its length.
    EXPECT_EQ(windows1252FromUtf8("\xC0\x80"), "??");       // overlong zero
    EXPECT_EQ(windows1252FromUtf8("\xED\xA0\x80"), "???");  // a lone surrogate
    EXPECT_EQ(windows1252FromUnicode(0x1A), '\x1A');        // a control character stays itself
    // A character that cannot be held must not come back as 0x1A, which is a valid result for
    // itself.
    EXPECT_NE(windows1252FromUnicode(0x4E00), '\x1A');
}

TEST(Windows1252, HeldCharactersAreExactlyThoseThatComeBackUnchanged) {
    // Every character of the code page, the five unassigned bytes' control characters included.
    for (int b = 0; b < 256; ++b)
        EXPECT_TRUE(heldInWindows1252(unicodeFromWindows1252(static_cast<unsigned char>(b)))) << b;
    for (char32_t c : {U'?', U'\u20AC', U'\u0178', U'\u00FF'})
        EXPECT_TRUE(heldInWindows1252(c)) << static_cast<uint32_t>(c);
    // The Latin-1 controls that the code page gives printable characters, and others.
    for (char32_t c : {U'\u0080', U'\u0099', U'\u0100', U'\u4E2D', U'\u0424', U'\U0001F3AC',
                       U'\uFFFD', char32_t(0xD800)})
        EXPECT_FALSE(heldInWindows1252(c)) << static_cast<uint32_t>(c);
}

// The checked conversion tells where the first character that the code page cannot hold is.
TEST(Windows1252, TheCheckedConversionFindsTheFirstCharacterItCannotHold) {
    struct Case {
        const char* utf8;
        size_t first;
    };
    // The position counts from 0 in the input: "ab" comes first, so the answer is 2. A real
    // question mark in the input is no failure, as the first and third cases show.
    const Case cases[] = {
        {"A\xC3\xB1o \xE2\x82\xAC?", std::string::npos},  // "Año €?"
        {"ab\xE6\x97\xA5"
         "c",
         2},
        {"?\xF0\x9F\x8E\xAC", 1},
        {"x\xFF", 1},
        {"\xC3", 0},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(windows1252FromUtf8Exactly(c.utf8, &out), c.first) << c.utf8;
        EXPECT_EQ(out, windows1252FromUtf8(c.utf8)) << c.utf8;
    }
}

}  // namespace
}  // namespace cf
