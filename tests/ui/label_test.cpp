/*
 * Checks the label's line splitting, automatic size, colours, border, margin, alignment and
 * stacking. Sizes are compared with the metrics of the label's own font, so they hold for whatever
 * face is installed. Where the text lands is found by painting the label into an image and looking
 * for pixels that differ from the background. That works only when the label has a plain, known
 * background colour, which such tests set first.
 */
#include "ui/label.h"

#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QFontMetrics>
#include <QPushButton>

#include "tests/ui/ui_test_support.h"
#include "ui/font.h"

namespace cf::ui {
namespace {

using test::pixelAt;
using test::snapshot;

// The cyan parent shows whether a label paints its own background or lets the parent through.
class LabelTest : public ::testing::Test {
protected:
    LabelTest() {
        parent.resize(400, 300);
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, colourFromRef(kCyan));
        parent.setPalette(palette);
        parent.setAutoFillBackground(true);
    }

    // The leftmost and rightmost columns of a label's area that hold text pixels.
    std::pair<int, int> inkColumns(Label& label, const QColor& background) {
        const QImage image = snapshot(&label);
        // Both stay -1 when no pixel differs from the background.
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (pixelAt(image, x, y) != background) {
                    if (first < 0) first = x;
                    last = x;
                    // One differing pixel is enough to count the column, so the rest of it is
                    // skipped.
                    break;
                }
        return {first, last};
    }

    QWidget parent;
};

TEST_F(LabelTest, LineBreaksAndLeadingSpacesAreKept) {
    // A lone CR, CR LF and LF each end one line. Two LFs in a row leave an empty line between
    // them, and leading spaces belong to their line.
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("uno\rdos"), {QStringLiteral("uno"), QStringLiteral("dos")}},
        {QStringLiteral("uno\r\n  dos"), {QStringLiteral("uno"), QStringLiteral("  dos")}},
        {QStringLiteral("uno\n\n tres"),
         {QStringLiteral("uno"), QString(), QStringLiteral(" tres")}},
        {QStringLiteral("   solo"), {QStringLiteral("   solo")}},
    };
    Label label(&parent);
    for (const auto& [caption, lines] : cases) {
        // The same label is used for all cases, so each caption must fully replace the lines of
        // the one before.
        label.setCaption(caption);
        EXPECT_EQ(label.lines(), lines) << caption.toStdString();
    }
}

TEST_F(LabelTest, AutomaticSizeFollowsTheWidestLineAndTheLineCount) {
    Label label(&parent);
    label.setFontFace(QStringLiteral("Arial Black"), 22);
    label.setCaption(QStringLiteral("Esta ficha\r            correctamente."));
    const QFontMetrics metrics(label.font());
    // The second line is the wider one and sets the width exactly, without any padding.
    EXPECT_EQ(label.width(),
              metrics.horizontalAdvance(QStringLiteral("            correctamente.")));
    EXPECT_EQ(label.height(), 2 * metrics.height());
    // The leading spaces take room: the same text without them is narrower.
    EXPECT_GT(label.width(), metrics.horizontalAdvance(QStringLiteral("correctamente.")));

    label.setBorderStyle(1);
    // The border adds one pixel above and one below.
    EXPECT_EQ(label.height(), 2 * metrics.height() + 2);

    // From here on a longer caption must no longer change the size.
    label.setAutoSize(false);
    label.setBounds(0, 0, 30, 5);
    label.setCaption(QStringLiteral("otro texto más largo"));
    EXPECT_EQ(label.size(), QSize(30, 5));
}

TEST_F(LabelTest, OpaqueLabelPaintsItsColourAndTransparentOneShowsTheParent) {
    Label opaque(&parent);
    opaque.setAutoSize(false);
    opaque.setBounds(10, 10, 50, 20);
    opaque.setColour(kRed);
    Label transparent(&parent);
    transparent.setAutoSize(false);
    transparent.setBounds(100, 10, 50, 20);
    // Red is set here as well, so the cyan found below shows that transparency overrides the
    // label's colour.
    transparent.setColour(kRed);
    transparent.setTransparent(true);

    const QImage image = snapshot(&parent);
    // Both probes lie well inside their labels: 30, 20 in the one that starts at 10, 10 and 120,
    // 20 in the one that starts at 100, 10.
    EXPECT_EQ(pixelAt(image, 30, 20), colourFromRef(kRed));
    EXPECT_EQ(pixelAt(image, 120, 20), colourFromRef(kCyan));
}

TEST_F(LabelTest, SingleBorderIsABlackLineAroundTheLabel) {
    Label label(&parent);
    label.setAutoSize(false);
    label.setBounds(0, 0, 40, 20);
    label.setColour(kYellow);
    label.setBorderStyle(1);
    const QImage image = snapshot(&label);
    EXPECT_EQ(pixelAt(image, 0, 10), QColor(Qt::black));
    // A label 40 wide and 20 high ends at column 39 and row 19, so the line is drawn within its
    // bounds.
    EXPECT_EQ(pixelAt(image, 39, 10), QColor(Qt::black));
    EXPECT_EQ(pixelAt(image, 20, 0), QColor(Qt::black));
    EXPECT_EQ(pixelAt(image, 20, 19), QColor(Qt::black));
    EXPECT_EQ(pixelAt(image, 20, 10), colourFromRef(kYellow));
}

// Rows and columns of the label's inside that hold something else than its background.
QRect inkBounds(const QImage& image, const QRect& inside, const QColor& background) {
    // Starts as a null rectangle, which a union ignores, so the first differing pixel alone sets
    // the bounds. Without any such pixel the result stays null.
    QRect bounds;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (pixelAt(image, x, y) != background) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

TEST_F(LabelTest, InnerMarginKeepsTheTextOffTheBorder) {
    Label label(&parent);
    label.setFontFace(QStringLiteral("Arial Black"), 22);
    label.setColour(kYellow);
    label.setFontColour(kRed);
    label.setBorderStyle(1);
    label.setCaption(QStringLiteral("Jagged\r  gestión."));
    // Size and ink without a margin are the base that both margins are measured against.
    const QSize without = label.size();
    const QImage tight = snapshot(&label);
    const QColor yellow = colourFromRef(kYellow);
    // Leaves out the one-pixel border, whose black would otherwise count as ink.
    const QRect inside(1, 1, without.width() - 2, without.height() - 2);
    // Without a margin the letters reach the border.
    const QRect tightInk = inkBounds(tight, inside, yellow);
    EXPECT_LE(tightInk.left(), 2);

    for (const int margin : {1, 6}) {
        label.setMargin(margin);
        // The margin applies on all four sides: 6 makes the label 12 wider and 12 higher.
        EXPECT_EQ(label.size(), without + QSize(2 * margin, 2 * margin)) << margin;
        EXPECT_EQ(label.size(), label.textSize()) << margin;
        const QImage shot = snapshot(&label);
        const QRect all(1, 1, label.width() - 2, label.height() - 2);
        const QRect ink = inkBounds(shot, all, yellow);
        // The same text, moved in by the margin, and nothing of it in the margin.
        EXPECT_EQ(ink, tightInk.translated(margin, margin)) << margin;
        // Shrinking by the margin on each side gives the area that the text may use; ink outside
        // it would have entered the margin.
        EXPECT_TRUE(all.adjusted(margin, margin, -margin, -margin).contains(ink)) << margin;
        // The border stays on the outer edge and does not move in with the text.
        EXPECT_EQ(pixelAt(shot, 0, label.height() / 2), QColor(Qt::black)) << margin;
    }
}

TEST_F(LabelTest, AlignmentPlacesTheTextInTheLabel) {
    Label label(&parent);
    label.setFontFace(QStringLiteral("Arial"), 11);
    label.setAutoSize(false);
    label.setBounds(0, 0, 300, 20);
    label.setColour(kWhite);
    label.setFontColour(kBlack);
    label.setCaption(QStringLiteral("Titulo"));
    // The advance width includes the blank space beside the letters, so it differs a little from
    // the painted width. The checks below therefore use bounds and not exact columns.
    const int textWidth = QFontMetrics(label.font()).horizontalAdvance(QStringLiteral("Titulo"));
    const QColor white = colourFromRef(kWhite);

    label.setAlignment(kAlignLeft);
    auto [leftFirst, leftLast] = inkColumns(label, white);
    EXPECT_LT(leftFirst, 5);
    EXPECT_LE(leftLast, textWidth);

    label.setAlignment(kAlignRight);
    auto [rightFirst, rightLast] = inkColumns(label, white);
    // Text set to the right starts about its own width before column 300, with one pixel allowed
    // for rounding.
    EXPECT_GE(rightFirst, 300 - textWidth - 1);
    EXPECT_GT(rightLast, 290);

    label.setAlignment(kAlignCentre);
    auto [centreFirst, centreLast] = inkColumns(label, white);
    // The middle of the ink should be near 300 / 2 = 150; the 6 pixels take up uneven space at
    // both ends of the word.
    EXPECT_NEAR((centreFirst + centreLast) / 2.0, 150.0, 6.0);
}

TEST_F(LabelTest, LabelsStayBeneathWindowedControlsMadeBeforeThem) {
    // Made first on purpose: by default Qt puts later siblings on top, so the labels would cover
    // the button.
    auto* button = new QPushButton(&parent);
    button->setGeometry(0, 0, 100, 40);
    Label first(&parent);
    Label second(&parent);
    // The order of children is also the stacking order, with later ones painted on top. The
    // reference follows the live list, and a smaller index means further down.
    const QObjectList& order = parent.children();
    EXPECT_LT(order.indexOf(&first), order.indexOf(button));
    EXPECT_LT(order.indexOf(&second), order.indexOf(button));
    // Among themselves, a later label paints over an earlier one.
    EXPECT_LT(order.indexOf(&first), order.indexOf(&second));
}

}  // namespace
}  // namespace cf::ui
