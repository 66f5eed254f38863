// Runs the tests inside a Qt application on the offscreen platform, whatever display the
// machine has: tests never show windows to anybody and never depend on a window manager.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
