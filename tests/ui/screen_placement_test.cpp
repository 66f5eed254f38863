/*
 * Checks that windows end up on the usable part of a screen, first as plain arithmetic and then
 * with real windows. The parameterised cases hand keptOnArea a frame, an area and a resize flag
 * and compare the rectangle it returns. The fixture tests show forms larger than the screen, at
 * its corner or centred near its edge, and look at the frame they get. A sizeable window may
 * shrink to fit, while one of fixed size is only moved.
 */
#include "ui/screen_placement.h"

#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QGuiApplication>
#include <QScreen>

#include "ui/application.h"
#include "ui/form.h"
#include "ui/testing.h"

namespace cf::ui {
namespace {

struct AreaCase {
    const char* what;
    QRect frame;
    QRect area;
    bool mayResize;
    QRect kept;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AreaCase; a failing case is then reported by its description instead of its raw bytes.
void PrintTo(const AreaCase& c, std::ostream* os) {
    *os << c.what;
}

class KeptOnAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(KeptOnAreaTest, FrameEndsOnTheArea) {
    const AreaCase& c = GetParam();
    EXPECT_EQ(keptOnArea(c.frame, c.area, c.mayResize), c.kept);
}

// A 1024 x 768 screen whose panel takes the bottom 40 pixels; frames of 4 pixels with a title
// bar of 30.
const QRect kSmallArea(0, 0, 1024, 728);

// A frame is moved only as far as it must: at 900, 600 with a size of 300 x 200 it goes to 1024 -
// 300 = 724 and 728 - 200 = 528. If a fixed frame is larger than the area, the left and top edges
// win and the rest hangs over: 774 high on 728 leaves 46 pixels below.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeptOnAreaTest,
    ::testing::Values(
        AreaCase{"fits where it is", QRect(100, 50, 300, 200), kSmallArea, true,
                 QRect(100, 50, 300, 200)},
        AreaCase{"title above the top", QRect(10, -30, 300, 200), kSmallArea, false,
                 QRect(10, 0, 300, 200)},
        AreaCase{"past the right and the bottom", QRect(900, 600, 300, 200), kSmallArea, false,
                 QRect(724, 528, 300, 200)},
        // The main window, 1024 x 736 of its own, centred on that screen.
        AreaCase{"sizeable main window larger than the area", QRect(-4, -21, 1032, 770), kSmallArea,
                 true, kSmallArea},
        // A card window of 804 x 740 cannot be made smaller: its title bar stays on the area.
        AreaCase{"fixed window taller than the area", QRect(106, -23, 812, 774), kSmallArea, false,
                 QRect(106, 0, 812, 774)},
        AreaCase{"fixed window wider and taller", QRect(-50, -50, 1100, 800), kSmallArea, false,
                 QRect(0, 0, 1100, 800)},
        AreaCase{"panel at the top", QRect(0, 0, 300, 200), QRect(0, 32, 1024, 736), true,
                 QRect(0, 32, 300, 200)},
        AreaCase{"second screen to the right", QRect(1000, 100, 300, 200),
                 QRect(1024, 0, 1280, 1024), true, QRect(1024, 100, 300, 200)}));

class PlacementTest : public ::testing::Test {
protected:
    // Initialised before app, in order of declaration, so a QGuiApplication must already exist
    // when the fixture is built.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Application app;
    testing::Session session;
};

TEST_F(PlacementTest, ASizeableWindowLargerThanTheScreenIsMadeToFit) {
    for (const int position : {kPositionDesigned, kPositionActiveCentre}) {
        Form large;
        large.setBounds(0, 0, area.width() + 100, area.height() + 60);
        large.setPosition(position);
        large.show();
        EXPECT_TRUE(area.contains(large.frameGeometry())) << position;
        // As large as the area lets it be.
        EXPECT_EQ(large.frameGeometry().size(), area.size()) << position;
    }
}

TEST_F(PlacementTest, AWindowAtTheScreensCornerKeepsItsFrameOnTheScreen) {
    Form corner;
    corner.setBounds(area.left(), area.top(), 400, 300);
    corner.show();
    EXPECT_TRUE(area.contains(corner.frameGeometry()));
    EXPECT_EQ(corner.size(), QSize(400, 300));
}

TEST_F(PlacementTest, ADialogCentredOverAWindowNearTheEdgeStaysOnTheScreen) {
    Form main;
    // QRect::right() is the last column inside, so this window ends one pixel short of the corner.
    // A dialog of 500 x 400 centred over it would reach about 100 pixels past the right and bottom
    // edges.
    main.setBounds(area.right() - 300, area.bottom() - 200, 300, 200);
    main.show();
    Form dialog;
    dialog.setBorderStyle(kBorderDialog);
    dialog.setBounds(0, 0, 500, 400);
    dialog.setPosition(kPositionActiveCentre);
    QRect shown;
    // The frame is read while the dialog is open, and closing it lets showModal return. If the
    // handler did not run, shown would stay a null rectangle, which QRect::contains rejects, so
    // the test would fail.
    session.setModalHandler([&](Form& window) {
        shown = window.frameGeometry();
        window.close();
    });
    dialog.showModal();
    EXPECT_TRUE(area.contains(shown));
    EXPECT_EQ(dialog.size(), QSize(500, 400));
}

}  // namespace
}  // namespace cf::ui
