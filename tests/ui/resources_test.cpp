// The program's own pictures, as the program finds them among its resources.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QFile>
#include <QSet>

#include "ui/colour.h"
#include "ui/cursor.h"
#include "ui/image.h"
#include "ui/resources.h"

namespace cf::ui {
namespace {

const QStringList kToolPictures = {
    QStringLiteral("FiNueva"),  QStringLiteral("CorFicha"), QStringLiteral("BorFicha"),
    QStringLiteral("ConFicha"), QStringLiteral("ImFicha"),  QStringLiteral("ConLista"),
    QStringLiteral("ImLista"),  QStringLiteral("CerSalir"), QStringLiteral("Ayuda")};

// Bits per pixel of a PNG resource, from its header: bit depth times the samples of its colour
// type (2 is red, green and blue).
int storedBitsPerPixel(const QString& path) {
    // Depth and colour type are bytes 24 and 25, after the signature, the chunk's length and name,
    // and the width and height. A file that is missing or too short gives 0, which no expected
    // value matches.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray header = file.read(26);
    if (header.size() < 26) return 0;
    const int depth = static_cast<unsigned char>(header[24]);
    const int colourType = static_cast<unsigned char>(header[25]);
    // Type 6 adds alpha to the three colours, type 4 is grey with alpha, and the rest have one
    // sample. For example, depth 8 with type 2 gives 8 * 3 = 24.
    const int samples = colourType == 2 ? 3 : colourType == 6 ? 4 : colourType == 4 ? 2 : 1;
    return depth * samples;
}

// Colours are compared whole, alpha included. Callers pass a copy() of part of a picture to count
// within that part only.
int countColour(const QImage& image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

TEST(ResourcesTest, NamesMatchWithoutRegardToCase) {
    const QImage upper = bitmapResource(QStringLiteral("FONMENU"));
    // Must come first: two null images compare equal, so the comparisons below would pass even if
    // nothing were found.
    ASSERT_FALSE(upper.isNull());
    EXPECT_EQ(bitmapResource(QStringLiteral("FonMenu")), upper);
    EXPECT_EQ(bitmapResource(QStringLiteral("fonmenu")), upper);
    EXPECT_TRUE(bitmapResource(QStringLiteral("NoExiste")).isNull());
    EXPECT_TRUE(iconResource(QStringLiteral("NoExiste")).isNull());
}

TEST(ResourcesTest, BitmapsHaveTheirSizesAndTwentyFourBitsPerPixel) {
    const std::pair<QString, QSize> cases[] = {{QStringLiteral("FonMenu"), QSize(940, 616)},
                                               {QStringLiteral("Farolux"), QSize(340, 340)}};
    for (const auto& [name, size] : cases) {
        const QImage bitmap = bitmapResource(name);
        EXPECT_EQ(bitmap.size(), size) << name.toStdString();
        // Read from the stored file, because the depth of a loaded QImage describes its format in
        // memory, which can differ from the file's.
        EXPECT_EQ(storedBitsPerPixel(resourcePath(QStringLiteral("bitmaps"), name)), 24)
            << name.toStdString();
    }
    for (const QString& name : kToolPictures) {
        const QImage bitmap = bitmapResource(name);
        EXPECT_EQ(bitmap.size(), QSize(79, 20)) << name.toStdString();
        EXPECT_EQ(storedBitsPerPixel(resourcePath(QStringLiteral("bitmaps"), name)), 24)
            << name.toStdString();
    }
}

TEST(ResourcesTest, ToolPicturesStandOnTheMaskColourAndDifferFromEachOther) {
    const QColor olive = colourFromRef(kOlive);
    QSet<QByteArray> drawings;
    for (const QString& name : kToolPictures) {
        const QImage bitmap = bitmapResource(name);
        const int background = countColour(bitmap, olive);
        // Mostly olive around the drawing and the word, but with a good deal drawn on it.
        EXPECT_GT(background, 79 * 20 / 3) << name.toStdString();
        // Of 1580 pixels, more than 526 must be olive and fewer than 1430, which leaves at least
        // 151 for the drawing.
        EXPECT_LT(background, 79 * 20 - 150) << name.toStdString();
        EXPECT_EQ(bitmap.pixelColor(78, 0), olive) << name.toStdString();
        // The bytes are copied, so the set does not depend on the bitmap, which is gone after this
        // turn of the loop. Identical pictures would collapse into one entry and make the set
        // smaller than the list.
        drawings.insert(
            QByteArray(reinterpret_cast<const char*>(bitmap.constBits()), bitmap.sizeInBytes()));
    }
    EXPECT_EQ(drawings.size(), kToolPictures.size());
}

// Smoothed: the letters' edges take many tones between the letters' white and their dark edge;
// letters drawn without smoothing have two.
TEST(ResourcesTest, ToolPictureWordsAreSmoothed) {
    const QColor olive = colourFromRef(kOlive);
    for (const QString& name : kToolPictures) {
        const QImage bitmap = bitmapResource(name);
        // Counts distinct colours other than the background, starting at column 20 to leave out
        // the left part of the picture.
        QSet<QRgb> tones;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 20; x < bitmap.width(); ++x)
                if (bitmap.pixelColor(x, y) != olive) tones.insert(bitmap.pixel(x, y));
        EXPECT_GE(tones.size(), 12) << name.toStdString();
    }
}

TEST(ResourcesTest, BackgroundAndEmblemAreTransparentOnlyOutsideTheirDrawing) {
    const QColor olive = colourFromRef(kOlive);
    const QImage background = bitmapResource(QStringLiteral("FonMenu"));
    EXPECT_EQ(background.pixelColor(0, 0), olive);
    EXPECT_EQ(background.pixelColor(939, 615), olive);
    // The copied area leaves a margin of 30 pixels on each side (30 + 880 + 30 = 940), so olive is
    // allowed in that border only.
    EXPECT_EQ(countColour(background.copy(30, 30, 880, 556), olive), 0);

    const QImage emblem = bitmapResource(QStringLiteral("Farolux"));
    EXPECT_EQ(emblem.pixelColor(0, 0), olive);
    EXPECT_EQ(countColour(emblem.copy(150, 60, 40, 60), olive), 0);
    // Pixels next to the olive are never a mixture with it.
    const QImage masked = withMaskColour(emblem, kOlive);
    // Counts visible pixels close to olive: red and green from 91 to 169 with blue under 20. Pure
    // olive has been made transparent by withMaskColour and is skipped by its alpha, so what is
    // counted would be a blended edge.
    int fringe = 0;
    for (int y = 0; y < masked.height(); ++y)
        for (int x = 0; x < masked.width(); ++x) {
            const QColor c = masked.pixelColor(x, y);
            if (c.alpha() && c.blue() < 20 && c.red() > 90 && c.red() < 170 && c.green() > 90 &&
                c.green() < 170)
                ++fringe;
        }
    EXPECT_EQ(fringe, 0);
}

TEST(ResourcesTest, ProgramIconIsThirtyTwoPixelsOfSixteenColours) {
    const QIcon icon = iconResource(QStringLiteral("Cinefolio"));
    ASSERT_FALSE(icon.isNull());
    // Loaded directly as an image, since a QIcon does not expose the colour table of its file.
    const QImage image(resourcePath(QStringLiteral("icons"), QStringLiteral("CINEFOLIO")));
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_LE(image.colorCount(), 16);
    // colorCount() is 0 for an image without a colour table, which would slip through the upper
    // limit alone.
    EXPECT_GT(image.colorCount(), 0);
}

TEST(ResourcesTest, HandCursorHasItsHotSpotOnTheFingerTip) {
    const CursorPicture hand = cursorResource(QStringLiteral("CrHandPoint"));
    ASSERT_FALSE(hand.image.isNull());
    EXPECT_EQ(hand.image.size(), QSize(32, 32));
    // Asserted before the pixel is read, because the hot spot has to lie inside the image for
    // pixelColor to be valid.
    ASSERT_TRUE(QRect(0, 0, 32, 32).contains(hand.hotSpot));
    EXPECT_GT(hand.image.pixelColor(hand.hotSpot).alpha(), 0);
    // Above the tip there is nothing.
    for (int y = 0; y < hand.hotSpot.y(); ++y)
        EXPECT_EQ(hand.image.pixelColor(hand.hotSpot.x(), y).alpha(), 0);
    // The ready-made cursor must be built from the picture and keep its hot spot. The default
    // cursor yields no value at all.
    const auto cursor = cursorFor(kCursorHandPoint);
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(cursor->shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor->hotSpot(), hand.hotSpot);
    EXPECT_FALSE(cursorFor(kCursorDefault).has_value());
}

}  // namespace
}  // namespace cf::ui
