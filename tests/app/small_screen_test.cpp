// The main window on a screen of 1024 x 768, the smallest the program is made for: every window
// stays whole on the screen.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QApplication>
#include <QScreen>

#include "tests/app/main_window_fixture.h"
#include "ui/status_bar.h"
#include "ui/testing.h"
#include "ui/tool_bar.h"

namespace cf::app::test {
namespace {

TEST_F(MainWindowTest, OnA1024By768ScreenTheMainWindowStaysWholeOnTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(1024, 768));
    TPrincipal* main = showMain();
    EXPECT_TRUE(area.contains(main->frameGeometry()));
    // The window keeps as much of its size as the screen has room for.
    EXPECT_EQ(main->frameGeometry().width(), area.width());
    EXPECT_EQ(main->height(), 736);
    // The status bar, at the bottom of the window, is on the screen.
    const auto bars = main->client()->findChildren<ui::StatusBar*>();
    ASSERT_EQ(bars.size(), 1);
    const QRect status(bars[0]->mapToGlobal(QPoint(0, 0)), bars[0]->size());
    EXPECT_TRUE(area.contains(status));
    EXPECT_EQ(status.bottom(), main->geometry().bottom());
    // So is every tool button.
    for (const ui::ToolButton* button : main->BarraMenu->buttons())
        EXPECT_TRUE(area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())));

    // A timed message over it stands on the screen too, centred over the main window.
    QRect message;
    session.setModalHandler([&](ui::Form& window) {
        message = window.frameGeometry();
        window.close();
    });
    main->MensageAuto(529, 170, 5, ui::kRed);
    EXPECT_TRUE(area.contains(message));
    EXPECT_LE((message.center() - main->frameGeometry().center()).manhattanLength(), 1);
}

}  // namespace
}  // namespace cf::app::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const cf::ui::testing::OffscreenScreen screen(QSize(1024, 768));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
