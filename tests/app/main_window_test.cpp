// The main window as it is built: bounds, colours, caption, background, menu, tool bar, strips.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QMenuBar>

#include "tests/app/main_window_fixture.h"
#include "ui/colour.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/main_menu.h"
#include "ui/resources.h"
#include "ui/tool_bar.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

TEST_F(MainWindowTest, WindowHasItsSizeColourCaptionAndCursor) {
    TPrincipal* main = showMain();
    EXPECT_EQ(main->size(), QSize(1024, 736));
    EXPECT_EQ(main->borderStyle(), ui::kBorderSizeable);
    EXPECT_EQ(main->caption(), u"ARCHIVO DE VIDEO PELICULAS"_s);
    // The colour value holds blue in its high byte and red in its low one: 16776960 is 0xFFFF00,
    // that is blue 255, green 255, red 0. The pixel check below reads the same cyan in Qt's order
    // of red, green, blue.
    EXPECT_EQ(main->colour(), 16776960u);
    // The point lies left of the background picture, which starts at x 36, and below the 60 high
    // tool bar, so it shows the bare window.
    EXPECT_EQ(main->client()->grab().toImage().pixelColor(10, 300), QColor(0, 255, 255));
    EXPECT_EQ(main->position(), ui::kPositionActiveCentre);
    EXPECT_FALSE(main->windowIcon().isNull());
    EXPECT_EQ(main->cursorCode(), ui::kCursorHandPoint);
    // The hand is a bitmap cursor built from the program's resource and not Qt's own pointing
    // hand, so its hot spot must match the resource's.
    EXPECT_EQ(main->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(main->cursor().hotSpot(), ui::cursorResource(u"CRHANDPOINT"_s).hotSpot);
    EXPECT_EQ(app.mainForm(), main);
}

TEST_F(MainWindowTest, BackgroundPictureStandsAt36And38WithOliveTransparent) {
    TPrincipal* main = showMain();
    ASSERT_NE(main->Image, nullptr);
    EXPECT_EQ(main->Image->geometry(), QRect(36, 38, 940, 616));
    EXPECT_TRUE(main->Image->autoSize());
    // 32896 is 0x008080, red 128 and green 128 with no blue: the olive that the picture is masked
    // with below.
    EXPECT_EQ(main->Image->maskColour(), std::optional<ui::ColourRef>(32896));
    EXPECT_EQ(main->Image->picture(),
              ui::withMaskColour(ui::bitmapResource(u"FONMENU"_s), ui::kOlive));
    // The picture's olive corner shows the window's cyan.
    const QImage shot = main->client()->grab().toImage();
    // The last pixel of the picture, 939 and 615 being its width and height less one. The window
    // is grabbed as a whole, so a mask that failed would leave olive here.
    EXPECT_EQ(QColor(shot.pixel(36 + 939, 38 + 615)), QColor(0, 255, 255));
}

TEST_F(MainWindowTest, MenuBarHoldsTheNineItemsWithTheirSpacesAndHints) {
    TPrincipal* main = showMain();
    const std::pair<QString, QString> expected[] = {
        {u"          Alta de Fichas"_s, u"Alta de Fichas Nuevas."_s},
        {u"      Corregir Fichas"_s, u"Corregir Fichas."_s},
        {u"      Baja de Fichas"_s, u"Baja de Fichas."_s},
        {u"      Consultar Fichas"_s, u"Consultar Fichas."_s},
        {u"      Imprimir Fichas"_s, u"Imprimir Fichas"_s},
        {u"      Consutar Listado"_s, u"Consulta de Listados"_s},
        {u"      Imprimir Listado"_s, u"Imprimir el Listado"_s},
        {u"      Salir y Terminar"_s, u"Terminar y Salir del Programa."_s},
        {u"Copryng"_s, u"Copryng del Programa"_s},
    };
    ASSERT_NE(main->menu(), nullptr);
    const auto& items = main->menu()->items();
    // Stops the test on a wrong count, since the loop below uses the same index for both lists.
    ASSERT_EQ(items.size(), std::size(expected));
    QMenuBar* bar = main->menuBar();
    ASSERT_NE(bar, nullptr);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->caption, expected[i].first) << i;
        EXPECT_EQ(items[i]->hint, expected[i].second) << i;
        // Qt reads an ampersand in a menu caption as the mark of a shortcut letter and does not
        // show it as text.
        EXPECT_FALSE(items[i]->caption.contains(u'&')) << i;
        // Every item has room on the bar: none is pushed into the overflow.
        EXPECT_TRUE(bar->rect().contains(bar->actionGeometry(items[i]->action))) << i;
        // The order on the visible bar is checked too, not just that of the menu's own item list.
        EXPECT_EQ(bar->actions().at(static_cast<qsizetype>(i)), items[i]->action);
    }
}

TEST_F(MainWindowTest, ToolBarIsRedSixtyHighWithNineSeparatedPictureButtons) {
    TPrincipal* main = showMain();
    ui::ToolBar* bar = main->BarraMenu;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 1024, 60));
    EXPECT_EQ(bar->colour(), 255u);
    EXPECT_EQ(bar->edgeBorders(), ui::kEdgeBottom);
    EXPECT_EQ(bar->edgeInner(), ui::kEdgeRaised);
    EXPECT_EQ(bar->edgeOuter(), ui::kEdgeNone);
    EXPECT_TRUE(bar->flat());
    EXPECT_EQ(bar->indent(), 78);
    EXPECT_TRUE(bar->isVisible());

    struct Expected {
        QString tooltip, hint, bitmap;
    };
    const Expected buttons[] = {
        {u"Ficha Nueva"_s, u"Hacer Fichas Nuevas"_s, u"FINUEVA"_s},
        {u"Corregir Fichas"_s, u"Corregir Fichas"_s, u"CORFICHA"_s},
        {u"Bajas de Fichas"_s, u"Bajas de Fichas"_s, u"BORFICHA"_s},
        {u"Consultar Ficha"_s, u"Consultar Fichas"_s, u"CONFICHA"_s},
        {u"Imprimir Ficha"_s, u"Imprimir Fichas"_s, u"IMFICHA"_s},
        {u"Consutar Listado"_s, u"Consulta de Listados"_s, u"CONLISTA"_s},
        {u"Imprimir Listado"_s, u"Imprimir Listados"_s, u"IMLISTA"_s},
        {u"Cerrar y Salir"_s, u"Cerrar y Salir de Programa"_s, u"CERSALIR"_s},
        {u"Ayuda y Copryng"_s, u"Ayuda y Copryng del Programa"_s, u"AYUDA"_s},
    };
    // A separator stands before each picture button, so pair i sits at 2i and 2i + 1: the first at
    // 0 and 1, the ninth at 16 and 17.
    ASSERT_EQ(bar->buttons().size(), 2 * std::size(buttons));
    // The bar's indent of 78 is where its first control, a separator, begins.
    EXPECT_EQ(bar->buttons().front()->x(), 78);
    for (size_t i = 0; i < std::size(buttons); ++i) {
        const ui::ToolButton* separator = bar->buttons()[2 * i];
        const ui::ToolButton* button = bar->buttons()[2 * i + 1];
        EXPECT_EQ(separator->style(), ui::kToolButtonStyleSeparator) << i;
        EXPECT_EQ(button->style(), ui::kToolButtonStyleButton) << i;
        EXPECT_EQ(button->toolTip(), buttons[i].tooltip) << i;
        // Only the part that longHint() takes from the hint is compared; the tooltip is checked on
        // its own.
        EXPECT_EQ(ui::longHint(button->hint()), buttons[i].hint) << i;
        EXPECT_EQ(button->cursorCode(), ui::kCursorHandPoint) << i;
        EXPECT_EQ(button->picture(),
                  ui::withMaskColour(ui::bitmapResource(buttons[i].bitmap), ui::kOlive))
            << i;
        // QRect::right() is the last column inside the rectangle, so one more is where the button
        // must begin, with no gap or overlap.
        EXPECT_EQ(separator->geometry().right() + 1, button->x()) << i;
        // 1023 is the last column of the 1024 wide bar; a button beyond it would be cut off.
        EXPECT_LE(button->geometry().right(), 1023) << i;
    }
}

TEST_F(MainWindowTest, RedStripAndBlackLineLieUnderTheToolBar) {
    TPrincipal* main = showMain();
    QList<ui::Label*> strips;
    // The strips have no names to find them by. They are recognised as labels directly on the
    // client area with an empty caption, so another such label would upset the count of two.
    for (ui::Label* label : main->client()->findChildren<ui::Label*>(Qt::FindDirectChildrenOnly))
        if (label->caption().isEmpty()) strips.append(label);
    ASSERT_EQ(strips.size(), 2);
    // Strip and line lie at heights 28 to 32 and 6 to 27, both within the 60 pixels of the tool
    // bar.
    EXPECT_EQ(strips[0]->geometry(), QRect(0, 28, 1024, 5));
    EXPECT_EQ(strips[0]->colour(), std::optional<ui::ColourRef>(255));
    EXPECT_EQ(strips[1]->geometry(), QRect(928, 6, 1, 22));
    EXPECT_EQ(strips[1]->colour(), std::optional<ui::ColourRef>(0));
    // Qt draws siblings in the order of the child list, later ones on top. A strip with a lower
    // index than the tool bar is therefore covered by it where they overlap.
    const QObjectList& stacking = main->client()->children();
    for (ui::Label* strip : strips) {
        EXPECT_FALSE(strip->autoSize());
        EXPECT_FALSE(strip->transparent());
        EXPECT_LT(stacking.indexOf(strip), stacking.indexOf(main->BarraMenu));
    }
}

TEST_F(MainWindowTest, CurrentCardStartsEmpty) {
    TPrincipal* main = showMain();
    // Every member must be nil, which is not the same as an empty string: a card with blank fields
    // would not pass as no card.
    for (const Value* member :
         {&main->oNU, &main->oTN, &main->oTo, &main->oAN, &main->oNA, &main->oTE, &main->oCL,
          &main->oDu, &main->oA1, &main->oA2, &main->oA3, &main->oA4, &main->oDS, &main->oPR,
          &main->oGI, &main->oFO, &main->oMU, &main->oDI, &main->oMe, &main->oNom})
        EXPECT_TRUE(member->isNil());
}

}  // namespace
}  // namespace cf::app::test
