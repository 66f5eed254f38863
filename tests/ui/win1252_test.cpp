/*
 * Checks the conversion between Windows-1252 bytes and Qt strings in both directions, and the
 * predicate that tells beforehand whether a text fits the code page. Decoding has a character for
 * every byte, so bytes survive a round trip; encoding puts a question mark where the code page has
 * no byte.
 */
#include "ui/win1252.h"

#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

namespace cf::ui {
namespace {

TEST(Windows1252Test, EveryByteComesBackUnchanged) {
    std::string all;
    // The counter is an int because an unsigned char could never reach 256. The zero byte comes
    // first, so a conversion that stopped at a terminator would yield an empty text.
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const QString text = fromWindows1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toWindows1252(text), all);
}

struct CharCase {
    unsigned char byte;
    char16_t character;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CharCase.
void PrintTo(const CharCase& c, std::ostream* os) {
    *os << "byte " << int(c.byte);
}

class Windows1252CharTest : public ::testing::TestWithParam<CharCase> {};

TEST_P(Windows1252CharTest, ByteAndCharacterCorrespond) {
    const CharCase& c = GetParam();
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(fromWindows1252(byte), QString(QChar(c.character)));
    EXPECT_EQ(toWindows1252(QString(QChar(c.character))), byte);
}

INSTANTIATE_TEST_SUITE_P(
    CodePage, Windows1252CharTest,
    ::testing::Values(
        CharCase{0x41, u'A'}, CharCase{0x80, u'\u20AC'}, CharCase{0x8A, u'\u0160'},
        CharCase{0x91, u'\u2018'}, CharCase{0x96, u'\u2013'}, CharCase{0x9F, u'\u0178'},
        CharCase{0xA0, u'\u00A0'}, CharCase{0xBA, u'\u00BA'}, CharCase{0xD1, u'\u00D1'},
        CharCase{0xF1, u'\u00F1'}, CharCase{0xE9, u'\u00E9'}, CharCase{0xFF, u'\u00FF'},
        // Unassigned bytes travel as the control character of their number.
        CharCase{0x81, u'\u0081'}, CharCase{0x8D, u'\u008D'}, CharCase{0x8F, u'\u008F'},
        CharCase{0x90, u'\u0090'}, CharCase{0x9D, u'\u009D'}));

// Byte 0x80 decodes to the euro sign, so U+0080 has no byte of its own and is replaced, while
// U+0081 is kept because byte 0x81 is unassigned.
TEST(Windows1252Test, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(toWindows1252(u"a\u4E2Db"), "a?b");
    // The Latin-1 control range that Windows-1252 uses for printable characters.
    EXPECT_EQ(toWindows1252(u"\u0080\u0099"), "??");
    // One question mark for a character outside the basic plane, not one per half.
    EXPECT_EQ(toWindows1252(QString::fromUtf8("x\xF0\x9F\x8E\xAC"
                                              "y")),
              "x?y");
    // Never the byte that ends a ".dbt" memo.
    for (char b : toWindows1252(u"\u2603\U0001F3AC\uFFFD"))
        EXPECT_NE(b, '\x1A');
}

// An empty text counts as held. The second text contains a real question mark, so finding one in
// the encoded bytes would not prove a loss.
TEST(Windows1252Test, ATextIsHeldWhenEveryCharacterIs) {
    const std::pair<QString, bool> cases[] = {
        {QString(), true},
        {QStringLiteral("Año: ¿Ñandú? – “€” ½ ?"), true},
        {QStringLiteral("a\u4E2Db"), false},
        {QString::fromUtf8("x\xF0\x9F\x8E\xAC"), false},
        // Half of a character outside the basic plane is none.
        {QString(QChar(0xD83C)), false},
        {QStringLiteral("\u0080"), false},
    };
    for (const auto& [text, held] : cases)
        EXPECT_EQ(heldInWindows1252(text), held) << text.toStdString();
}

TEST(Windows1252Test, SpanishTextRoundTrips) {
    const QString text = QStringLiteral("Año: Duración, Información, Miércoles, Sábado, ¿Ñandú?");
    const std::string bytes = toWindows1252(text);
    EXPECT_EQ(bytes.size(), static_cast<size_t>(text.size()));
    // The second byte is the "ñ" of "Año"; where char is signed it would compare as -15 without
    // the cast.
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xF1);
    EXPECT_EQ(fromWindows1252(bytes), text);
}

}  // namespace
}  // namespace cf::ui
