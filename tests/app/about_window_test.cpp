// The about window.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <cmath>

#include <QCloseEvent>

#include "tests/app/main_window_fixture.h"
#include "ui/image.h"
#include "ui/push_button.h"
#include "ui/resources.h"
#include "ui/tool_bar.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

// The checks run in the modal handler, while Copryng() has the window open. A failed ASSERT leaves
// just the handler, so checked, set on its last line, proves that every step in it was reached.
TEST_F(MainWindowTest, AboutWindowShowsTheStretchedEmblemAndSalirClosesIt) {
    TPrincipal* main = showMain();
    bool checked = false;
    session.setModalHandler([&](ui::Form& window) {
        EXPECT_EQ(window.caption(), u"COPRYNG DEL PROGRAMA"_s);
        EXPECT_EQ(window.size(), QSize(362, 538));
        EXPECT_EQ(window.borderStyle(), ui::kBorderDialog);
        EXPECT_EQ(window.colour(), 16777215u);
        EXPECT_EQ(window.position(), ui::kPositionActiveCentre);
        EXPECT_EQ(window.owner(), nullptr);

        const auto images = window.client()->findChildren<ui::Image*>();
        ASSERT_EQ(images.size(), 1);
        const ui::Image* emblem = images[0];
        EXPECT_EQ(emblem->geometry(), window.client()->rect());
        EXPECT_TRUE(emblem->stretch());
        EXPECT_FALSE(emblem->centre());
        EXPECT_FALSE(emblem->autoSize());
        EXPECT_EQ(emblem->pictureRect(), emblem->rect());
        EXPECT_EQ(emblem->picture(),
                  ui::withMaskColour(ui::bitmapResource(u"FAROLUX"_s), ui::kOlive));

        const auto buttons = window.client()->findChildren<ui::PushButton*>();
        ASSERT_EQ(buttons.size(), 1);
        ui::PushButton* salir = buttons[0];
        EXPECT_EQ(salir->caption(), u"Salir"_s);
        EXPECT_EQ(salir->geometry(), QRect(120, 470, 106, 26));
        EXPECT_EQ(salir->font().pixelSize(), 15);
        EXPECT_EQ(salir->cursorCode(), -21);
        // The button itself must close the window; the handler makes no other attempt to close it.
        salir->click();
        EXPECT_FALSE(window.isVisible());
        checked = true;
    });
    main->Copryng();
    EXPECT_TRUE(checked);
    EXPECT_EQ(session.leftOpen(), 0);
    EXPECT_TRUE(main->isVisible());
}

// The emblem's ring stands on the window's white: just outside it, as the window shows the
// stretched emblem, there is only white and the ring's own light colour, no dark dots of the
// disc inside the ring.
TEST_F(MainWindowTest, AboutWindowEmblemHasNoDarkFringeOutsideItsRing) {
    // Three counts over one picture of the window: looked for the pixels just outside the ring,
    // dark for those among them that are too dark, and ring for light pixels inside its edge.
    TPrincipal* main = showMain();
    int dark = 0;
    int looked = 0;
    int ring = 0;
    session.setModalHandler([&](ui::Form& window) {
        const QImage shot = window.client()->grab().toImage();
        // The ring's outer edge: a circle of radius 150 around (181, 170) of the client area.
        const QPointF centre(181, 170);
        // 340 rows are enough, since the widest circle looked at ends at row 170 + 158 = 328. The
        // buttons below stay out of the count.
        for (int y = 0; y < 340; ++y)
            for (int x = 0; x < shot.width(); ++x) {
                // Measured from the middle of the pixel, hence the halves.
                const double d = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
                const QColor colour(shot.pixel(x, y));
                // Much red with little blue tells the ring's colour from white, whose blue is 255.
                if (d >= 145 && d <= 148) ring += colour.red() > 200 && colour.blue() < 150;
                if (d < 150.5 || d > 158) continue;
                ++looked;
                // qGray weighs red 11, green 16 and blue 5 parts in 32, so a light colour without
                // blue still passes: 255, 255, 0 gives 215.
                if (qGray(colour.rgb()) < 190) ++dark;
            }
        window.close();
    });
    main->Copryng();
    // Without this a picture too small to hold the band would pass with no dark pixel. A whole
    // band from 150.5 to 158 has about 7270 pixels.
    EXPECT_GT(looked, 1000);
    // The ring is there, in its light colour.
    EXPECT_GT(ring, 1500);
    EXPECT_EQ(dark, 0);
}

// One handler serves both openings, the direct call and the click on tool bar button 17. It sends
// the close event to the native window, as the close box does, instead of calling close().
TEST_F(MainWindowTest, AboutWindowAlsoClosesByItsCloseBoxAndOpensFromMenuAndButton) {
    TPrincipal* main = showMain();
    session.setModalHandler([&](ui::Form& window) {
        QCloseEvent event;
        QCoreApplication::sendEvent(window.windowHandle(), &event);
    });
    main->Copryng();
    main->BarraMenu->buttons().at(17)->click();
    // Two captions prove that both ways opened the window.
    EXPECT_EQ(session.modalCaptions(),
              (QStringList{u"COPRYNG DEL PROGRAMA"_s, u"COPRYNG DEL PROGRAMA"_s}));
    EXPECT_EQ(session.leftOpen(), 0);
}

}  // namespace
}  // namespace cf::app::test
