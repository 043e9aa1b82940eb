#include "link/quiet_timer.h"

#include "event_loop.h"
#include "support/scheduler_wait.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

// The times of a timer's ticks, in milliseconds since a shared clock started.
struct Ticks {
    const QElapsedTimer &clock;
    std::vector<double> at;

    Ticks(const QElapsedTimer &shared, QuietTimer &timer)
        : clock(shared)
    {
        QObject::connect(&timer, &QuietTimer::tick, &timer, [this] { at.push_back(now()); });
    }
    Ticks(const QElapsedTimer &shared, QTimer &timer)
        : clock(shared)
    {
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { at.push_back(now()); });
    }
    double now() const { return double(clock.nsecsElapsed()) / 1e6; }
};

// The timer under test and a plain precise QTimer beside it in the same
// event loop: a busy machine delays both alike, so the quiet timer is judged
// against the reference, never against a fixed figure the machine's load
// can break. What the loop's thread waited for a processor in between is
// allowed on top, as the two ticks may be handled in different turns.
struct Race {
    QElapsedTimer clock;
    QuietTimer timer;
    QTimer reference;
    Ticks ticks { clock, timer };
    Ticks referenceTicks { clock, reference };
    std::chrono::nanoseconds waitAtStart;

    Race()
        : waitAtStart(schedulerWait())
    {
        clock.start();
        reference.setTimerType(Qt::PreciseTimer);
    }
    // Milliseconds the thread waited for a processor since the race began.
    double waited() const { return double((schedulerWait() - waitAtStart).count()) / 1e6; }
};

// Handling one timer's tick and then the other's takes microseconds.
constexpr double kSlackMs = 3.0;

TEST(QuietTimer, StoppedAtStartAndAfterANegativePeriod)
{
    QuietTimer timer;
    QElapsedTimer clock;
    clock.start();
    Ticks ticks(clock, timer);
    EXPECT_EQ(timer.period(), 0);
    timer.setPeriod(-5);
    EXPECT_EQ(timer.period(), 0);
    dispatchEventsFor(50ms);
    EXPECT_TRUE(ticks.at.empty());
}

TEST(QuietTimer, FirstTickComesOnePeriodAfterStarting)
{
    Race race;
    const double startedAt = race.ticks.now();
    race.timer.setPeriod(11);
    race.reference.start(11);
    EXPECT_EQ(race.timer.period(), 11);
    ASSERT_TRUE(waitUntil([&] { return !race.ticks.at.empty() && !race.referenceTicks.at.empty(); }, 2s));
    const double first = race.ticks.at.front() - startedAt;
    const double reference = race.referenceTicks.at.front() - startedAt;
    EXPECT_GE(first, 10.0);
    EXPECT_LE(first, reference + kSlackMs + race.waited()) << "reference ticked at " << reference << " ms";
}

TEST(QuietTimer, ElevenMillisecondsStayElevenMilliseconds)
{
    Race race;
    // A coarse timer would make it 15 or 20 ms where the system's timers
    // are coarse, or bunch the ticks.
    const auto *inner = race.timer.findChild<QTimer *>();
    ASSERT_NE(inner, nullptr);
    race.timer.setPeriod(11);
    race.reference.start(11);
    EXPECT_EQ(inner->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(inner->interval(), 11);
    ASSERT_TRUE(
        waitUntil([&] { return race.ticks.at.size() >= 21 && race.referenceTicks.at.size() >= 21; }, 10s));
    const double mean = (race.ticks.at[20] - race.ticks.at[0]) / 20.0;
    const double referenceMean = (race.referenceTicks.at[20] - race.referenceTicks.at[0]) / 20.0;
    std::printf("mean period %.2f ms, reference %.2f ms\n", mean, referenceMean);
    EXPECT_GE(mean, 10.5);
    EXPECT_LE(mean, referenceMean + (kSlackMs + race.waited()) / 20.0);
}

// Halfway through a 400 ms period the period is set again: the same value
// must leave the tick at 400 ms, another value restarts from there. The
// reference is a single shot of the period the first tick is owed to,
// started when that period began.
struct ResetCase {
    const char *name;
    int secondPeriod;
    double earliest; // first tick, ms after the timer started
    bool restarts; // the first tick is owed to the second period
};

class QuietTimerResetTest : public ::testing::TestWithParam<ResetCase> { };

TEST_P(QuietTimerResetTest, FirstTick)
{
    const ResetCase &c = GetParam();
    Race race;
    race.reference.setSingleShot(true);
    const double startedAt = race.ticks.now();
    race.timer.setPeriod(400);
    if (!c.restarts)
        race.reference.start(400);
    dispatchEventsFor(200ms);
    ASSERT_TRUE(race.ticks.at.empty() || race.ticks.at.front() - startedAt >= 395.0)
        << "ticked before its period";
    // The second period must begin before the first one ends.
    if (race.ticks.now() - startedAt > 350)
        GTEST_SKIP() << "the machine held the test past the first period";
    race.timer.setPeriod(c.secondPeriod);
    if (c.restarts)
        race.reference.start(c.secondPeriod);
    EXPECT_EQ(race.timer.period(), c.secondPeriod);
    ASSERT_TRUE(waitUntil([&] { return !race.ticks.at.empty() && !race.referenceTicks.at.empty(); }, 5s));
    const double first = race.ticks.at.front() - startedAt;
    const double reference = race.referenceTicks.at.front() - startedAt;
    EXPECT_GE(first, c.earliest);
    EXPECT_LE(first, reference + kSlackMs + race.waited()) << "reference ticked at " << reference << " ms";
}

INSTANTIATE_TEST_SUITE_P(Periods, QuietTimerResetTest,
    ::testing::Values(ResetCase { "same_value_keeps_the_tick", 400, 395.0, false },
        ResetCase { "other_value_restarts", 300, 495.0, true }),
    [](const auto &info) { return std::string(info.param.name); });

struct StopCase {
    const char *name;
    int value;
};

class QuietTimerStopTest : public ::testing::TestWithParam<StopCase> { };

TEST_P(QuietTimerStopTest, NoMoreTicks)
{
    QuietTimer timer;
    QElapsedTimer clock;
    clock.start();
    Ticks ticks(clock, timer);
    timer.setPeriod(10);
    ASSERT_TRUE(waitUntil([&] { return ticks.at.size() >= 2; }, 2s));
    timer.setPeriod(GetParam().value);
    EXPECT_EQ(timer.period(), 0);
    const std::size_t count = ticks.at.size();
    dispatchEventsFor(100ms);
    EXPECT_EQ(ticks.at.size(), count);
}

INSTANTIATE_TEST_SUITE_P(Values, QuietTimerStopTest,
    ::testing::Values(StopCase { "zero", 0 }, StopCase { "negative", -7 }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
