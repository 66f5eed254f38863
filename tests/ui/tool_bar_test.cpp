/*
 * Checks the tool bar's layout, hints, clicks and painting on a form set up like the main window.
 * The fixture gets its bar from mainWindowToolBar, and each test adds the buttons it needs.
 * Geometry is read from the widgets directly, while colours are read from a snapshot of the bar
 * taken after the form is shown.
 */
#include "ui/tool_bar.h"

#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include "tests/ui/ui_test_support.h"
#include "ui/form.h"

namespace cf::ui {
namespace {

// An olive picture with a white square over columns and rows 2 to 17. Given kOlive as the mask
// colour, the olive part turns transparent and the square stays.
QImage picture79x20() {
    QImage image(79, 20, QImage::Format_RGB888);
    image.fill(colourFromRef(kOlive));
    for (int x = 2; x < 18; ++x)
        for (int y = 2; y < 18; ++y)
            image.setPixelColor(x, y, Qt::white);
    return image;
}

class ToolBarTest : public ::testing::Test {
protected:
    // The form is the bar's parent and deletes it, so the fixture keeps a plain pointer.
    ToolBarTest() { bar = test::mainWindowToolBar(form); }
    Form form;
    ToolBar* bar;
};

TEST_F(ToolBarTest, ButtonsFollowTheIndentEachAfterItsSeparator) {
    for (int i = 0; i < 3; ++i) {
        bar->addButton(kToolButtonStyleSeparator);
        bar->addButton()->setPicture(picture79x20(), kOlive);
    }
    ASSERT_EQ(bar->buttons().size(), 6u);
    const int buttonWidth = 79 + kButtonMargin;
    // The indent that mainWindowToolBar sets. From there each item starts where the one before
    // ends, so x grows by the expected widths with no gap.
    int x = 78;
    for (const ToolButton* button : bar->buttons()) {
        EXPECT_EQ(button->x(), x);
        const int expected =
            button->style() == kToolButtonStyleSeparator ? kSeparatorWidth : buttonWidth;
        EXPECT_EQ(button->width(), expected);
        // Buttons stand inside the bar, above its bottom edge.
        EXPECT_GE(button->y(), 0);
        // The bar is 60 high, so its rows run from 0 to 59. QRect::bottom() is the last row inside
        // the button, and a limit of 58 keeps row 59 free for the edge line.
        EXPECT_LE(button->geometry().bottom(), 60 - 2);
        x += expected;
    }
    EXPECT_EQ(bar->buttons()[1]->height(), 20 + kButtonMargin);
}

TEST_F(ToolBarTest, HintGivesTheTooltipAndTheLongHint) {
    ToolButton* button = bar->addButton();
    // The text before the bar character becomes the tooltip and the text after it the long hint;
    // without a bar character, as below, the whole text serves as both.
    button->setHint(QStringLiteral("Ficha Nueva|Hacer Fichas Nuevas"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Ficha Nueva"));
    EXPECT_EQ(longHint(button->hint()), QStringLiteral("Hacer Fichas Nuevas"));
    button->setHint(QStringLiteral("Sin barra"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Sin barra"));
    EXPECT_EQ(longHint(button->hint()), QStringLiteral("Sin barra"));
}

TEST_F(ToolBarTest, ClickRunsTheButtonsAction) {
    int clicks = 0;
    ToolButton* button = bar->addButton();
    button->setOnClick([&] { ++clicks; });
    button->click();
    button->click();
    EXPECT_EQ(clicks, 2);
}

TEST_F(ToolBarTest, PictureMaskShowsTheBarsColourThroughAFlatButton) {
    bar->addButton(kToolButtonStyleSeparator);
    ToolButton* button = bar->addButton();
    button->setPicture(picture79x20(), kOlive);
    form.show();
    const QImage shot = test::snapshot(bar);
    // The picture is centred in the button, and 39 and 10 are about half its size. Rounding may
    // shift this by a pixel, which does no harm: column 10 lies well inside the white square and
    // column 60 well outside it.
    const QRect icon(button->geometry().center() - QPoint(39, 10), QSize(79, 20));
    // An olive pixel of the picture shows the red bar; the white square stays white.
    EXPECT_EQ(test::pixelAt(shot, icon.left() + 60, icon.top() + 10), colourFromRef(kRed));
    EXPECT_EQ(test::pixelAt(shot, icon.left() + 10, icon.top() + 10), QColor(Qt::white));
    // This point lies in the indent, left of the first item, so it shows the bare bar for
    // comparison.
    EXPECT_EQ(test::pixelAt(shot, 5, 5), colourFromRef(kRed));
}

TEST_F(ToolBarTest, RaisedBottomEdgeIsOneShadowLine) {
    form.show();
    const QImage shot = test::snapshot(bar);
    // Row 59 is the last of the bar. Row 58 must be red again, or the edge would be two lines
    // thick.
    EXPECT_EQ(test::pixelAt(shot, 5, 59), QColor(128, 128, 128));
    EXPECT_EQ(test::pixelAt(shot, 5, 58), colourFromRef(kRed));
    EXPECT_EQ(test::pixelAt(shot, 5, 0), colourFromRef(kRed));
}

TEST_F(ToolBarTest, DocksAlongTheTopOfTheClientArea) {
    // Docking overrides this position: once the form is shown, the bar lies at the top and spans
    // the client width of 1024.
    bar->moveTo(0, 58);
    form.show();
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 1024, 60));
    EXPECT_EQ(bar->parentWidget(), form.client());
}

}  // namespace
}  // namespace cf::ui
