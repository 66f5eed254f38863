/*
 * Checks timers against a clock that the test moves by hand, so no real time passes. The fixture's
 * session starts the clock at kStart, advance moves it on and runs the timers that fall due, and
 * now() reads it. Ticks are noted as milliseconds since kStart. The last test works without a
 * session and compares now() with the system's clock.
 */
#include "ui/timer.h"

#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QDateTime>

#include "ui/testing.h"

namespace cf::ui {
namespace {

const QDateTime kStart(QDate(2008, 3, 3), QTime(9, 5, 7));

class TimerTest : public ::testing::Test {
protected:
    // Milliseconds since the start at which a timer ticked.
    std::vector<qint64> ticks;
    testing::Session session{kStart};

    void record(Timer& timer) {
        // The callback writes into the fixture, so a recorded timer must not outlive it; the tests
        // keep theirs as locals or under an owner they delete.
        timer.setOnTimer([this] { ticks.push_back(kStart.msecsTo(now())); });
    }
};

TEST_F(TimerTest, TicksOnceEveryIntervalByDefaultASecond) {
    Timer timer(nullptr);
    record(timer);
    EXPECT_TRUE(timer.enabled());
    EXPECT_EQ(timer.interval(), 1000);
    session.advance(999);
    EXPECT_TRUE(ticks.empty());
    session.advance(1);
    // One long step from 1000 to 3500 still gives separate ticks at 2000 and 3000, and during each
    // the clock shows the time it was due, not the end of the step.
    session.advance(2500);
    EXPECT_EQ(ticks, (std::vector<qint64>{1000, 2000, 3000}));
    EXPECT_EQ(kStart.msecsTo(now()), 3500);
}

TEST_F(TimerTest, TimersTickInTimeOrder) {
    Timer slow(nullptr);
    Timer fast(nullptr);
    slow.setInterval(3000);
    fast.setInterval(1200);
    std::vector<std::pair<char, qint64>> order;
    slow.setOnTimer([&] { order.emplace_back('s', kStart.msecsTo(now())); });
    fast.setOnTimer([&] { order.emplace_back('f', kStart.msecsTo(now())); });
    // Within 4000 the fast timer is due at 1200, 2400 and 3600 and the slow one at 3000, so the
    // slow tick has to fall between two fast ones.
    session.advance(4000);
    const std::vector<std::pair<char, qint64>> expected = {
        {'f', 1200}, {'f', 2400}, {'s', 3000}, {'f', 3600}};
    EXPECT_EQ(order, expected);
}

TEST_F(TimerTest, DisabledTimerWaitsAndEnablingStartsANewCount) {
    Timer timer(nullptr);
    record(timer);
    timer.setEnabled(false);
    session.advance(5000);
    EXPECT_TRUE(ticks.empty());
    // The 5000 milliseconds spent disabled do not count: the first tick comes a full interval
    // after enabling, at 5000 + 1000 = 6000. The interval of 3000 set at that moment puts the next
    // one at 9000.
    timer.setEnabled(true);
    session.advance(1000);
    EXPECT_EQ(ticks, (std::vector<qint64>{6000}));
    timer.setInterval(3000);
    session.advance(2999);
    EXPECT_EQ(ticks.size(), 1u);
    session.advance(1);
    EXPECT_EQ(ticks.back(), 9000);
}

TEST_F(TimerTest, IntervalZeroNeverTicks) {
    Timer timer(nullptr);
    record(timer);
    // The timer stays enabled, yet zero leaves it unarmed, unlike a QTimer, which with zero fires
    // as often as the event loop allows.
    timer.setInterval(0);
    session.advance(10000);
    EXPECT_TRUE(ticks.empty());
    EXPECT_EQ(session.armedTimers(), 0);
}

TEST_F(TimerTest, ATickMayDestroyItsOwnTimer) {
    auto* timer = new Timer(nullptr);
    int count = 0;
    // Deleting the timer comes last because the callback belongs to it, so nothing captured may be
    // used afterwards. Five seconds would otherwise hold five ticks, so a count of 1 shows that it
    // is gone.
    timer->setOnTimer([&count, timer] {
        ++count;
        delete timer;
    });
    session.advance(5000);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(session.armedTimers(), 0);
}

TEST_F(TimerTest, DestroyedWithItsOwner) {
    auto* owner = new QObject;
    auto* timer = new Timer(owner);
    record(*timer);
    EXPECT_EQ(session.armedTimers(), 1);
    delete owner;
    EXPECT_EQ(session.armedTimers(), 0);
    session.advance(2000);
    EXPECT_TRUE(ticks.empty());
}

// Uses TEST, not TEST_F, because the fixture would bring a session and with it the hand-moved
// clock.
TEST(ClockTest, WithoutASessionTheClockIsTheSystemsClock) {
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime clock = now();
    EXPECT_LE(before, clock);
    EXPECT_LE(clock, QDateTime::currentDateTime());
}

}  // namespace
}  // namespace cf::ui
