/*
 * Checks Form as a window: its bounds and colour, its frame, how it closes, modal showing,
 * placement and the docking of controls. The form tests run inside a fixture that holds an
 * Application and a testing::Session. For modal windows the session calls a handler from within
 * showModal, which plays the user's part, and it records the captions shown and the windows left
 * open. Handlers capture local variables by reference, so a test can change an answer or count
 * calls without setting them again.
 */
#include "ui/form.h"

#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include "ui/application.h"
#include "ui/edit.h"
#include "ui/main_menu.h"
#include "ui/push_button.h"
#include "ui/status_bar.h"
#include "ui/testing.h"
#include "ui/tool_bar.h"

namespace cf::ui {
namespace {

// The session is declared after the application, so it is built later and destroyed first.
// GoogleTest makes a new fixture for each test, so the session's records start afresh.
class FormTest : public ::testing::Test {
protected:
    Application app;
    testing::Session session;
};

// A plain test, because a fixture's own Application would still exist after the inner block, where
// application() must be null.
TEST(ApplicationTest, InitializeGivesTheDefaultFontAndTheEndGivesItBack) {
    const QFont before = QApplication::font();
    {
        Application app;
        app.initialize();
        EXPECT_EQ(QApplication::font().pixelSize(), 11);
        EXPECT_EQ(application(), &app);
    }
    EXPECT_EQ(QApplication::font(), before);
    EXPECT_EQ(application(), nullptr);
}

TEST_F(FormTest, TakesItsBoundsCaptionAndColour) {
    Form form;
    form.setBounds(0, 0, 514, 200);
    form.setCaption(QStringLiteral("AVISO MUY GRAVE"));
    form.setColour(kRed);
    EXPECT_EQ(form.size(), QSize(514, 200));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("AVISO MUY GRAVE"));
    EXPECT_EQ(form.colour(), kRed);
    // Grabbing renders the client area without showing the form. The point (100, 100) lies inside
    // 514 x 200, and no control exists yet to cover it.
    EXPECT_EQ(form.client()->grab().toImage().pixelColor(100, 100), colourFromRef(kRed));
    // The controls keep the platform's colours.
    auto* button = new PushButton(&form);
    EXPECT_EQ(button->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Window));
    // Without a menu the client area takes up the whole form.
    EXPECT_EQ(form.client()->geometry(), QRect(0, 0, 514, 200));
}

TEST_F(FormTest, DialogFrameHasAFixedSizeAndASizeableFrameDoesNot) {
    Form dialog;
    dialog.setBorderStyle(kBorderDialog);
    dialog.setBounds(0, 0, 362, 538);
    // Equal minimum and maximum sizes are what fix the size, and both must follow the bounds set
    // after the border style.
    EXPECT_EQ(dialog.minimumSize(), QSize(362, 538));
    EXPECT_EQ(dialog.maximumSize(), QSize(362, 538));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);

    Form sizeable;
    sizeable.setBorderStyle(kBorderSizeable);
    sizeable.setBounds(0, 0, 1024, 736);
    EXPECT_EQ(sizeable.minimumSize(), QSize(0, 0));
    // Any limit well beyond a screen will do; the point is that the bounds of 1024 x 736 do not
    // become the maximum.
    EXPECT_GT(sizeable.maximumWidth(), 5000);
}

TEST_F(FormTest, CloseQueryDecidesWhetherTheWindowCloses) {
    Form form;
    bool allow = false;
    int closedSignals = 0;
    QObject::connect(&form, &Form::closed, [&] { ++closedSignals; });
    // The handler answers through its reference argument and reads allow at each call, so changing
    // the variable below changes the answer.
    form.setOnCloseQuery([&](bool& canClose) { canClose = allow; });
    form.show();
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    // A refused close must not emit the signal, which is reserved for a window that really closes.
    EXPECT_EQ(closedSignals, 0);
    allow = true;
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closedSignals, 1);
}

TEST_F(FormTest, EscClosesAWindowThatAsksForItAsItsCloseBoxDoes) {
    // Esc reaches the window from the focused control, which leaves it unused.
    for (const bool asked : {false, true}) {
        for (const bool allow : {false, true}) {
            Form form;
            form.setClosesOnEscape(asked);
            form.setOnCloseQuery([&](bool& canClose) { canClose = allow; });
            auto* edit = new Edit(&form);
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Escape);
            // Of the four combinations only asked and allowed together closes the form. Asked but
            // refused stays open, which shows that Esc goes through the close query.
            EXPECT_EQ(form.isVisible(), !(asked && allow)) << asked << allow;
            // Another key, or Esc with a modifier, closes nothing.
            if (!form.isVisible()) form.show();
            QTest::keyClick(edit, Qt::Key_Escape, Qt::ShiftModifier);
            QTest::keyClick(edit, Qt::Key_Q);
            EXPECT_TRUE(form.isVisible());
            form.setOnCloseQuery({});
        }
    }
}

TEST_F(FormTest, ShowHandlerRunsEachTimeTheWindowIsShown) {
    Form form;
    int shows = 0;
    form.setOnShow([&] { ++shows; });
    form.show();
    form.hide();
    form.show();
    // Two shows with a hide between them give 2: hiding does not count, and the handler is not
    // used up by its first run.
    EXPECT_EQ(shows, 2);
}

TEST_F(FormTest, ModalShowingReturnsWhenTheWindowCloses) {
    Form form;
    form.setCaption(QStringLiteral("modal"));
    auto* button = new PushButton(&form);
    button->setOnClick([&] { form.close(); });
    bool sawModal = false;
    // Runs while showModal is still in progress. The modal state is recorded before the click,
    // since the click closes the form and ends that state.
    session.setModalHandler([&](Form& shown) {
        sawModal = &shown == &form && shown.isVisible() && shown.inModalShow() &&
                   shown.windowModality() == Qt::ApplicationModal;
        button->click();
    });
    form.showModal();
    EXPECT_TRUE(sawModal);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.inModalShow());
    // The form was closed by its own button, so the session had nothing to end.
    EXPECT_EQ(session.leftOpen(), 0);
    EXPECT_EQ(session.modalCaptions(), QStringList{QStringLiteral("modal")});
}

TEST_F(FormTest, AModalWindowThatTheTestLeavesOpenEndsWithoutWaiting) {
    Form form;
    // No modal handler is set and the form refuses to close, so showModal can only return if the
    // session ends the showing itself, and that is counted as left open.
    form.setOnCloseQuery([](bool& canClose) { canClose = false; });
    form.showModal();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(session.leftOpen(), 1);
}

TEST_F(FormTest, PositionFiveCentresOverTheActiveWindow) {
    Form main;
    main.setBounds(40, 30, 600, 400);
    main.show();
    Form dialog;
    dialog.setBorderStyle(kBorderDialog);
    dialog.setBounds(0, 0, 200, 100);
    dialog.setPosition(kPositionActiveCentre);
    QPoint centre;
    session.setModalHandler([&](Form& shown) {
        // Read while the dialog is shown, when its position has been settled.
        centre = shown.geometry().center();
        shown.close();
    });
    dialog.showModal();
    // The main form spans x 40 to 639 and y 30 to 429, so its centre is (339, 229); a 200 x 100
    // dialog placed at (240, 180) has the same one. One pixel is allowed for rounding.
    EXPECT_LE((centre - main.geometry().center()).manhattanLength(), 1);
}

TEST_F(FormTest, PositionFiveCentresOnTheScreenWhenNoWindowIsActive) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Form small;
    small.setBounds(0, 0, 200, 100);
    small.setPosition(kPositionActiveCentre);
    small.show();
    EXPECT_LE((small.geometry().center() - area.center()).manhattanLength(), 1);
    // Hidden so that it cannot be the active window over which the next form would be centred.
    small.hide();

    // A window larger than the screen keeps its top left corner on the screen.
    Form large;
    large.setBounds(0, 0, area.width() + 300, area.height() + 200);
    large.setPosition(kPositionActiveCentre);
    large.show();
    // Centring alone would put the corner 150 pixels left of the area and 100 above it. The
    // frame's geometry is compared, so the title bar stays within reach too.
    EXPECT_EQ(large.frameGeometry().topLeft(), area.topLeft());
}

TEST_F(FormTest, DockedControlsFollowTheClientArea) {
    Form form;
    form.setBounds(0, 0, 1024, 736);
    auto* menu = new MainMenu(&form);
    menu->addItem(QStringLiteral("uno"), QString(), {});
    form.setMenu(menu);
    auto* bar = new ToolBar(&form);
    bar->setHeight(60);
    // The requested position is deliberately not the docked one: the bar must end at the top of
    // the client area, keeping only its height of 60.
    bar->moveTo(0, 58);
    auto* status = new StatusBar(&form);
    form.show();

    // Read from the form, since the menu's height depends on style and font; the other expected
    // values derive from it.
    const int menuHeight = form.menuBar()->height();
    EXPECT_GT(menuHeight, 0);
    EXPECT_EQ(form.client()->geometry(), QRect(0, menuHeight, 1024, 736 - menuHeight));
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 1024, 60));
    // QRect::bottom() is the last row inside the rectangle, hence the 1 subtracted.
    EXPECT_EQ(status->geometry().bottom(), form.client()->height() - 1);
    EXPECT_EQ(status->width(), 1024);

    form.resize(800, 600);
    EXPECT_EQ(bar->width(), 800);
    // Positions are relative to the client area, so the menu's height comes off the 600. With a
    // menu of 20 and a status bar of 19, the bar would start at 561.
    EXPECT_EQ(status->geometry(),
              QRect(0, 600 - menuHeight - status->height(), 800, status->height()));
}

}  // namespace
}  // namespace cf::ui
