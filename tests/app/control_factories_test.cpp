// The factories for labels, buttons and rectangles that every window uses.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QApplication>

#include "tests/app/main_window_fixture.h"
#include "ui/font.h"
#include "ui/label.h"
#include "ui/push_button.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

// Returns the one descendant of type T, or null when there is none or more than one, so a factory
// that makes two controls fails the caller's null check as surely as one that makes none.
// findChildren also looks below the direct children.
template <class T>
T* only(QWidget& parent) {
    const auto found = parent.findChildren<T*>();
    return found.size() == 1 ? found[0] : nullptr;
}

// The five values left out before the text are, in order, background colour, font name, point
// size, font colour and transparency; the one after it is the alignment. The next test fills the
// same places.
TEST_F(MainWindowTest, EscribirWithNothingGivenIsBlackOpaqueLeftAndDefaultFont) {
    TPrincipal* main = showMain();
    QWidget parent;
    main->Escribir(&parent, 312, 54, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                   std::nullopt, u"Codigo: . . . . . ."_s, std::nullopt);
    ui::Label* label = only<ui::Label>(parent);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->pos(), QPoint(312, 54));
    EXPECT_EQ(label->colour(), std::optional<ui::ColourRef>(0));
    EXPECT_EQ(label->fontColour(), 0u);
    EXPECT_FALSE(label->transparent());
    EXPECT_EQ(label->alignment(), ui::kAlignLeft);
    EXPECT_EQ(label->borderStyle(), 0);
    EXPECT_EQ(label->font().family(), QApplication::font().family());
    // No size is passed to Escribir, so the label has to take it from its text.
    EXPECT_EQ(label->size(), label->textSize());
}

TEST_F(MainWindowTest, EscribirTakesWhatIsGiven) {
    TPrincipal* main = showMain();
    QWidget parent;
    main->Escribir(&parent, 300, 10, ui::kWhite, u"Arial"_s, 14, ui::kRed, true,
                   u"FICHA NUEVA PARA RELLENAR"_s, 2);
    ui::Label* label = only<ui::Label>(parent);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->colour(), std::optional<ui::ColourRef>(ui::kWhite));
    EXPECT_EQ(label->fontColour(), ui::kRed);
    EXPECT_TRUE(label->transparent());
    EXPECT_EQ(label->alignment(), ui::kAlignCentre);
    // The size is given in points but read back in pixels, so 14 goes through the same conversion
    // before the comparison.
    EXPECT_EQ(label->font().pixelSize(), ui::pointsToPixels(14));
    EXPECT_EQ(label->caption(), u"FICHA NUEVA PARA RELLENAR"_s);
}

TEST_F(MainWindowTest, CrearBotonesMakesAHandPointerButtonThatRunsItsAction) {
    TPrincipal* main = showMain();
    QWidget parent;
    int clicks = 0;
    main->CrearBotones(&parent, 160, 672, 170, 30, std::nullopt, u"Archivar Esta Ficha"_s,
                       [&] { ++clicks; });
    ui::PushButton* button = only<ui::PushButton>(parent);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry(), QRect(160, 672, 170, 30));
    EXPECT_EQ(button->cursorCode(), ui::kCursorHandPoint);
    EXPECT_EQ(button->font().pixelSize(), QApplication::font().pixelSize());
    // click() runs the connected action before it returns, so the count can be read at once.
    button->click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(MainWindowTest, RecuadrosIsAnOpaqueTextlessLabelWithItsBorder) {
    TPrincipal* main = showMain();
    // Each pair is the border given and the border expected: a border left out and an explicit 0
    // both end as 0, and 1 stays 1.
    const std::pair<std::optional<int>, int> cases[] = {{std::nullopt, 0}, {0, 0}, {1, 1}};
    for (const auto& [given, expected] : cases) {
        // A new parent for each case keeps one label under it; with a shared parent the second
        // pass would find two and only() would return null.
        QWidget parent;
        main->Recuadros(&parent, 2, 42, 979, 616, ui::kWhite, given);
        ui::Label* box = only<ui::Label>(parent);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->geometry(), QRect(2, 42, 979, 616));
        // With automatic sizing the box would follow its empty caption and lose the 979 by 616 it
        // was given.
        EXPECT_FALSE(box->autoSize());
        EXPECT_FALSE(box->transparent());
        EXPECT_EQ(box->caption(), QString());
        EXPECT_EQ(box->colour(), std::optional<ui::ColourRef>(ui::kWhite));
        EXPECT_EQ(box->borderStyle(), expected);
    }
}

}  // namespace
}  // namespace cf::app::test
