// Runs the tests inside a Qt application on the offscreen platform, whatever display the
// machine has: tests never show windows to anybody and never depend on a window manager.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/testing.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A screen with room for every window at its own size.
    const cf::ui::testing::OffscreenScreen screen(QSize(1600, 1200));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
