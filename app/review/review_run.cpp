/*
 * Sets up the surroundings of a run in the constructor, step by step, and undoes them in the
 * destructor; a step that fails records its exit code and skips the rest.
 */
#include "app/review/review_run.h"

#include <cstdio>

#include <QDir>

#include "drivers/startup.h"
#include "engine/default_error.h"
#include "engine/engine.h"

namespace cf::app {

ReviewRun::ReviewRun(int& argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        failure_ = 2;
        return;
    }
    // Comes before the QApplication, which settles its platform while it is constructed.
    screen_ = std::make_unique<ui::testing::OffscreenScreen>(QSize(1280, 1024));
    qt_ = std::make_unique<QApplication>(argc, argv);
    out_ = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(out_)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        failure_ = 1;
        return;
    }
    QDir::setCurrent(work_.path());
    startTableEngine();
    ERRORSYS();
    // Still false after either early return, so the destructor stops only a started engine.
    engineStarted_ = true;
}

ReviewRun::~ReviewRun() {
    if (engineStarted_) engineStop();
    // Leaves the working folder, which work_ removes after this body.
    QDir::setCurrent(QDir::rootPath());
}

bool ReviewRun::reportWritten(const QString& path, bool written) {
    if (written)
        std::printf("%s\n", qPrintable(path));
    else
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return written;
}

}  // namespace cf::app
