/*
 * Checks that font sizes in points become pixel sizes at a fixed 96 per inch, that named faces
 * resolve to suitable installed ones, and that a missing face or size falls back to the
 * application's font.
 */
#include "ui/font.h"

#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QApplication>
#include <QFontInfo>

namespace cf::ui {
namespace {

TEST(FontTest, PointsBecomePixelsAtNinetySixPerInchRounded) {
    // Pixels are points * 96 / 72 to the nearest whole: 14 gives 18.67 and so 19, 25 gives 33.33
    // and so 33.
    const std::pair<int, int> cases[] = {{8, 11},  {11, 15}, {12, 16}, {14, 19},
                                         {16, 21}, {22, 29}, {25, 33}};
    for (auto [points, pixels] : cases)
        EXPECT_EQ(pointsToPixels(points), pixels) << points;
}

TEST(FontTest, SizeIsInPixelsWhateverTheScreenResolution) {
    const QFont font = screenFont(QStringLiteral("Arial"), 22);
    EXPECT_EQ(font.pixelSize(), 29);
}

TEST(FontTest, ArialIsServedByAFaceWithItsMetrics) {
    // QFontInfo tells which face was really matched, whereas QFont would only repeat the request.
    const QFontInfo info(screenFont(QStringLiteral("Arial"), 11));
    EXPECT_TRUE(info.family() == u"Liberation Sans" || info.family() == u"Arial")
        << info.family().toStdString();
    EXPECT_FALSE(info.bold());
}

TEST(FontTest, ArialBlackIsHeavy) {
    const QFont font = screenFont(QStringLiteral("Arial Black"), 22);
    EXPECT_GE(QFontInfo(font).weight(), static_cast<int>(QFont::Bold));
    EXPECT_EQ(font.pixelSize(), 29);
}

TEST(FontTest, NoFaceAndNoSizeKeepThePlatformDefault) {
    const QFont font = screenFont(QString(), std::nullopt);
    EXPECT_EQ(font.family(), QApplication::font().family());
    EXPECT_EQ(font.pointSizeF(), QApplication::font().pointSizeF());
    // The third argument makes the font bold even when face and size are left to the default.
    EXPECT_EQ(screenFont(QString(), std::nullopt, true).weight(), QFont::Bold);
}

}  // namespace
}  // namespace cf::ui
