/*
 * Checks how Image sizes, places, masks and paints a picture, and how picture files are decoded.
 * The small tests use a picture with an olive and a blue half on a cyan parent, so the colour of a
 * pixel tells whether it came from the picture or from behind it. File tests write their own
 * pictures to a temporary directory and read them back as a stated kind. The large ones check that
 * decoding happens at the size wanted, with a picture in quadrants to show that the whole of it
 * arrived.
 */
#include "ui/image.h"

#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QTemporaryDir>

#include "tests/ui/ui_test_support.h"
#include "ui/label.h"

namespace cf::ui {
namespace {

using test::pixelAt;
using test::quadrants;
using test::showsQuadrants;
using test::snapshot;

// A 20 x 10 picture: olive on the left half, blue on the right half.
QImage halfOlive() {
    // The format has no alpha channel, so any transparency seen later comes from the mask colour.
    QImage picture(20, 10, QImage::Format_RGB888);
    picture.fill(colourFromRef(kOlive));
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            picture.setPixelColor(x, y, QColor(0, 0, 255));
    return picture;
}

// Gives each test a cyan parent of 200 x 200. A test's images and labels are locals, so they are
// destroyed before the parent that the fixture holds.
class ImageTest : public ::testing::Test {
protected:
    ImageTest() {
        parent.resize(200, 200);
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, colourFromRef(kCyan));
        parent.setPalette(palette);
        parent.setAutoFillBackground(true);
    }
    QWidget parent;
};

TEST_F(ImageTest, AutomaticSizeTakesThePicturesSize) {
    Image image(&parent);
    image.moveTo(36, 38);
    image.setPicture(halfOlive(), kOlive);
    // The position set earlier stays and only the size is taken from the picture.
    EXPECT_EQ(image.geometry(), QRect(36, 38, 20, 10));
    // With automatic size off, a new picture must leave the 5 x 5 bounds alone.
    image.setAutoSize(false);
    image.setBounds(0, 0, 5, 5);
    image.setPicture(halfOlive());
    EXPECT_EQ(image.size(), QSize(5, 5));
}

TEST_F(ImageTest, MaskColourPixelsShowTheParent) {
    Image image(&parent);
    image.setPicture(halfOlive(), kOlive);
    // Column 2 is in the olive half, which is the mask colour, and column 15 in the blue one. The
    // image has not been moved, so the same coordinates serve for the parent's snapshot.
    EXPECT_EQ(image.picture().pixelColor(2, 2).alpha(), 0);
    EXPECT_EQ(image.picture().pixelColor(15, 2).alpha(), 255);
    const QImage shot = snapshot(&parent);
    EXPECT_EQ(pixelAt(shot, 2, 2), colourFromRef(kCyan));
    EXPECT_EQ(pixelAt(shot, 15, 2), QColor(0, 0, 255));
}

TEST_F(ImageTest, WithoutMaskOliveIsPainted) {
    Image image(&parent);
    image.setPicture(halfOlive());
    // The picture is the same as in the mask test, so olive turns transparent only when it is
    // named as the mask.
    EXPECT_EQ(pixelAt(snapshot(&parent), 2, 2), colourFromRef(kOlive));
}

TEST_F(ImageTest, StretchCentreAndCornerPlacement) {
    Image image(&parent);
    image.setAutoSize(false);
    image.setBounds(0, 0, 100, 50);
    image.setPicture(halfOlive());
    EXPECT_EQ(image.pictureRect(), QRect(0, 0, 20, 10));
    image.setCentre(true);
    // The picture is 20 x 10 in a control of 100 x 50, so it lies at (40, 20) and both centres are
    // (49, 24).
    EXPECT_EQ(image.pictureRect().center(), image.rect().center());
    EXPECT_EQ(image.pictureRect().size(), QSize(20, 10));
    // Centring is still on, so this also shows that stretching takes precedence over it.
    image.setStretch(true);
    EXPECT_EQ(image.pictureRect(), image.rect());
    // Stretched, the right half of the control is the picture's blue half.
    const QImage shot = snapshot(&image);
    // The picture is enlarged five times: column 90 shows its column 18, which is blue, and column
    // 10 its column 2, which is olive.
    EXPECT_EQ(pixelAt(shot, 90, 40), QColor(0, 0, 255));
    EXPECT_EQ(pixelAt(shot, 10, 10), colourFromRef(kOlive));
}

TEST_F(ImageTest, PictureFillingALabelFrameFollowsTheFrame) {
    Label frame(&parent);
    frame.setAutoSize(false);
    frame.setBorderStyle(1);
    frame.setBounds(6, 46, 300, 434);
    Image picture(&frame);
    picture.setAutoSize(false);
    picture.setAlign(Align::Client);
    picture.setStretch(true);
    EXPECT_EQ(picture.geometry(), QRect(0, 0, 300, 434));
    // Nothing is shown yet, and Qt holds back resize events for hidden widgets, so the picture
    // must follow without waiting for one. The resize after show() covers the visible case.
    frame.setBounds(6, 46, 150, 100);
    EXPECT_EQ(picture.geometry(), QRect(0, 0, 150, 100));
    parent.show();
    frame.resize(200, 120);
    EXPECT_EQ(picture.geometry(), QRect(0, 0, 200, 120));
}

TEST_F(ImageTest, PictureFilesAreReadAsTheirKind) {
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("cartel.jpg"));
    const QString gif = dir.filePath(QStringLiteral("cartel.gif"));
    const QString bmp = dir.filePath(QStringLiteral("cartel.bmp"));
    ASSERT_TRUE(halfOlive().save(jpeg, "JPEG"));
    ASSERT_TRUE(halfOlive().save(bmp, "BMP"));
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement, leaving it empty.
    QFile(gif).open(QIODevice::WriteOnly);

    Image image(&parent);
    EXPECT_TRUE(image.loadFromFile(jpeg, PictureKind::Jpeg));
    EXPECT_EQ(image.picture().size(), QSize(20, 10));
    EXPECT_TRUE(image.loadFromFile(bmp, PictureKind::Bitmap));
    // A file read as a kind it is not, or an empty file, gives no picture.
    EXPECT_FALSE(image.loadFromFile(jpeg, PictureKind::Gif));
    // The bitmap loaded just before must be gone: a failed load clears the picture and does not
    // keep the last one.
    EXPECT_TRUE(image.picture().isNull());
    EXPECT_FALSE(image.loadFromFile(gif, PictureKind::Gif));
}

TEST_F(ImageTest, APngIsReadAsItsKind) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("cartel.png"));
    ASSERT_TRUE(halfOlive().save(png, "PNG"));
    Image image(&parent);
    EXPECT_TRUE(image.loadFromFile(png, PictureKind::Png));
    EXPECT_EQ(image.picture().size(), QSize(20, 10));
    // PNG is lossless, so the exact colour can be compared; the JPEG test checks only the size.
    EXPECT_EQ(image.picture().pixelColor(15, 5), QColor(0, 0, 255));
    EXPECT_FALSE(image.loadFromFile(png, PictureKind::Jpeg));
    EXPECT_EQ(pictureKindOfContent(png), PictureKind::Png);
}

// A camera's picture, larger than the reader allocates for a whole picture, in each kind that
// decodes at a given size.
struct LargePictureCase {
    // Ends the name of the generated test, so it may hold only letters, digits and underscores.
    const char* name;
    PictureKind kind;
    // Passed to QImage::save, because the file name has no extension to choose the format by.
    const char* format;
};

class LargePictureTest : public ImageTest,
                         public ::testing::WithParamInterface<LargePictureCase> {};

TEST_P(LargePictureTest, AStretchedControlDecodesItAtItsOwnSizeAndPaintsIt) {
    const LargePictureCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande"));
    // That is 36 million pixels, or 144 MB at four bytes each.
    ASSERT_TRUE(quadrants(QSize(6000, 6000)).save(path, c.format));

    Label frame(&parent);
    frame.setBounds(10, 10, 150, 180);
    Image picture(&frame);
    picture.setAutoSize(false);
    picture.setStretch(true);
    picture.setCentre(true);
    // Set before loading, so the control already measures 150 x 180 when the file is decoded.
    picture.setAlign(Align::Client);
    EXPECT_TRUE(picture.loadFromFile(path, c.kind));
    // The square source takes the control's proportions. The picture kept is the reduced one, not
    // the 6000 x 6000 original.
    EXPECT_EQ(picture.picture().size(), QSize(150, 180));
    parent.show();
    const QImage shown = snapshot(&parent);
    // The rectangle is the frame's place in the parent, which the picture fills.
    EXPECT_TRUE(showsQuadrants(shown, QRect(10, 10, 150, 180)));

    // The printed picture: decoded at the size it is given.
    const QImage printed = readPicture(path, c.kind, QSize(1040, 1441));
    EXPECT_EQ(printed.size(), QSize(1040, 1441));
    EXPECT_TRUE(showsQuadrants(printed, printed.rect()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, LargePictureTest,
                         ::testing::Values(LargePictureCase{"jpeg", PictureKind::Jpeg, "JPEG"},
                                           LargePictureCase{"png", PictureKind::Png, "PNG"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageTest, APictureSmallerThanItsBoundIsReadAtItsOwnSize) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cartel.jpg"));
    ASSERT_TRUE(quadrants(QSize(100, 60)).save(path, "JPEG"));
    // The bound is a limit and not a target: 100 x 60 fits within 300 x 400 and is not enlarged.
    EXPECT_EQ(readPicture(path, PictureKind::Jpeg, QSize(300, 400)).size(), QSize(100, 60));
    // Larger in one direction only: decoded at the bound, as it is shown stretched.
    EXPECT_EQ(readPicture(path, PictureKind::Jpeg, QSize(80, 400)).size(), QSize(80, 400));
    // Without a bound the picture keeps its own size.
    EXPECT_EQ(readPicture(path, PictureKind::Jpeg).size(), QSize(100, 60));
    EXPECT_TRUE(readPicture(path, PictureKind::Gif).isNull());
}

}  // namespace
}  // namespace cf::ui
