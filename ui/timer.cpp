/*
 * Drives a repeating tick from one of two sources: a precise QTimer, or the active test session,
 * on which the timer is armed instead. The choice is made once, in the constructor. Both setters
 * go through restart(), and the QTimer's timeout ends in tick().
 */
#include "ui/timer.h"

#include "ui/testing.h"

namespace cf::ui {

Timer::Timer(QObject* owner) : QObject(owner) {
    onTestClock_ = testing::Session::active() != nullptr;
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::tick);
    restart();
}

Timer::~Timer() {
    // Looked up again, since the session may have ended before this timer.
    if (onTestClock_)
        if (testing::Session* session = testing::Session::active()) session->disarm(this);
}

void Timer::setInterval(int milliseconds) {
    interval_ = milliseconds;
    restart();
}

void Timer::setEnabled(bool enabled) {
    enabled_ = enabled;
    restart();
}

void Timer::restart() {
    const bool running = enabled_ && interval_ > 0;
    if (onTestClock_) {
        testing::Session* session = testing::Session::active();
        // With its session gone the timer stays idle; it does not fall back to timer_.
        if (!session) return;
        if (running)
            session->arm(this, interval_);
        else
            session->disarm(this);
        return;
    }
    // start() on a running QTimer begins the count again.
    if (running)
        timer_.start(interval_);
    else
        timer_.stop();
}

void Timer::tick() {
    // A copy runs, so that the handler may destroy its own timer.
    if (auto handler = onTimer_) handler();
}

QDateTime now() {
    if (const testing::Session* session = testing::Session::active()) return session->now();
    return QDateTime::currentDateTime();
}

}  // namespace cf::ui
