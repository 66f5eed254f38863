// A timer owned by a window or another object: enabled, 1000 ms by default; each tick runs
// its handler. Enabling it or changing its interval starts a new count. An interval of 0 never
// ticks. It runs on the message loop's thread, or on a test session's clock.
#pragma once

#include <functional>

#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace cf::ui {

class Timer : public QObject {
    Q_OBJECT

public:
    explicit Timer(QObject* owner);
    ~Timer() override;

    void setInterval(int milliseconds);
    int interval() const { return interval_; }
    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }
    void setOnTimer(std::function<void()> handler) { onTimer_ = std::move(handler); }

    // One tick: runs the handler.
    void tick();

private:
    void restart();

    int interval_ = 1000;
    bool enabled_ = true;
    bool onTestClock_ = false;
    QTimer timer_;
    std::function<void()> onTimer_;
};

// The current date and time: the system's, or a test session's clock.
QDateTime now();

}  // namespace cf::ui
