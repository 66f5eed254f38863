// What the programs that make pictures for review share: "<program> <output folder>", Qt on
// the offscreen platform whatever display the machine has, on a screen with room for every
// window at its own size, the output folder made, an empty working folder of their own as the
// current folder (the film table missing, as on a first run) and the table engine running with
// its default error handling.
#pragma once

#include <memory>

#include <QApplication>
#include <QString>
#include <QTemporaryDir>

#include "ui/testing.h"

namespace cf::app {

class ReviewRun {
public:
    ReviewRun(int& argc, char** argv);
    ~ReviewRun();
    ReviewRun(const ReviewRun&) = delete;
    ReviewRun& operator=(const ReviewRun&) = delete;

    // 0 when the run may go on; else the exit code (2 wrong arguments, 1 no output folder).
    int failure() const { return failure_; }
    const QString& out() const { return out_; }
    QString workFolder() const { return work_.path(); }

    // Says that the file was written (its path on standard output) or not (on standard
    // error), and answers which.
    static bool reportWritten(const QString& path, bool written);

private:
    std::unique_ptr<ui::testing::OffscreenScreen> screen_;
    std::unique_ptr<QApplication> qt_;
    QTemporaryDir work_;
    QString out_;
    int failure_ = 0;
    bool engineStarted_ = false;
};

}  // namespace cf::app
