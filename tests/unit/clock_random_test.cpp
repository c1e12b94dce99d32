/*
 * Tests the clock and random numbers on a simulated host whose clock starts at 10:00:00.
 * seconds_since_midnight turns the pinned time of day plus the elapsed counter into whole ticks of
 * 1/18.2 s. reseed_random writes bits 8 to 23 of random_state, and next_random steps the state and
 * returns it over 2^24. clock_seeded_draw reseeds from the clock and draws once, so its worked
 * cases retrace the reseed and next_random tables.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "platform/clock_random.h"
#include "platform/runtime.h"
#include "tests/support/sim_fixture.h"

namespace {

class ClockRandomTest : public ::testing::Test {
 protected:
  SimRuntime sim;
  ClockRandom& clock() { return sim.runtime().clock_random; }
  // Pins the clock so that it reads `ms` since midnight now.
  void set_time_of_day(std::uint32_t ms) {
    // Setting the clock's start to the elapsed counter now means no time has run since the start,
    // so the reading is exactly `ms`.
    clock().start_clock_ms = static_cast<std::int32_t>(sim.host().elapsed_ms());
    clock().start_day_ms = ms;
  }
};

TEST_F(ClockRandomTest, ClockStartsOnTheWholeSecondOfTheFixture) {
  EXPECT_EQ(clock().start_day_ms, 36'000'000u);
  EXPECT_EQ(clock().start_clock_ms, 1);
  EXPECT_EQ(clock().random_state, 0x050000u);
}

TEST_F(ClockRandomTest, ClockStartWaitsForTheNextSecondAndRunsOnTheElapsedCounter) {
  sim.host().set_housekeeping(false);
  sim.host().sleep_ms(400);  // 10:00:00.401
  // At 10:00:00.401 start_clock sleeps up to the next whole second of the day, which is why both
  // start values and the host's own clock move on to 1001 ms.
  start_clock();
  EXPECT_EQ(clock().start_day_ms, 36'001'000u);
  EXPECT_EQ(clock().start_clock_ms, 1001);
  EXPECT_EQ(sim.host().now_ms(), 1001.0);
  sim.host().sleep_ms(123);
  EXPECT_EQ(seconds_since_midnight(), 36001.09765625f);  // 655,220 ticks
}

class NoTimeOfDayHost : public SimHost {
 public:
  LocalSecond local_second() override {
    LocalSecond s = SimHost::local_second();
    s.second_of_day = -1;
    return s;
  }
};

TEST(ClockStart, UnknownTimeOfDayStartsAtMidnight) {
  NoTimeOfDayHost no_time;
  Runtime runtime;
  runtime.host = &no_time;
  install_runtime(&runtime);
  no_time.sleep_ms(300);
  // With the time unknown, start_clock still aligns to elapsed 1000 ms and counts the day from
  // midnight.
  start_clock();
  EXPECT_EQ(runtime.clock_random.start_day_ms, 0u);
  EXPECT_EQ(runtime.clock_random.start_clock_ms, 1000);
  no_time.sleep_ms(2500);
  EXPECT_EQ(seconds_since_midnight(), 2.5274725f);
  install_runtime(nullptr);
}

TEST_F(ClockRandomTest, SecondsSinceMidnightStepsBy18Point2PerSecondWithTiesToEven) {
  struct Case {
    std::uint32_t ms;
    float seconds;
  } cases[] = {
      {0, 0.0f},
      {27, 0.0f},
      {28, 0.054945055f},
      {82, 0.054945055f},
      {83, 0.10989011f},
      {2500, 2.5274725f},  // 45.5 ticks go to 46
      {7500, 7.4725275f},  // 136.5 ticks go to 136
      {37'815'123, 37815.109375f},
      {43'200'000, 43200.0f},
      {86'399'972, 86399.945f},
      {86'399'973, 86400.0f},
      {86'399'999, 86400.0f},
      {86'400'000, 0.0f},  // midnight wraps
      {86'400'028, 0.054945055f},
  };
  // Each reading is round(ms × 18.2 / 1000) ticks over 18.2: 28 ms is 0.5096 ticks, so one tick,
  // 0.054945055 s; 27 ms is 0.4914, so none.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    set_time_of_day(c.ms);
    EXPECT_EQ(seconds_since_midnight(), c.seconds);
  }
}

TEST_F(ClockRandomTest, ClockFollowsTheElapsedCounterAcrossMidnight) {
  sim.host().set_housekeeping(false);
  // 86,399,950 ms is 1,572,479 ticks; 30 ms later it rounds up to 1,572,480, the full 86400 s, and
  // only past midnight does the reading fall back to 0.
  set_time_of_day(86'399'950);
  EXPECT_EQ(seconds_since_midnight(), 86399.945f);
  sim.host().sleep_ms(30);
  EXPECT_EQ(seconds_since_midnight(), 86400.0f);
  sim.host().sleep_ms(40);  // 20 ms past midnight
  EXPECT_EQ(seconds_since_midnight(), 0.0f);
  sim.host().sleep_ms(8);
  EXPECT_EQ(seconds_since_midnight(), 0.054945055f);
}

TEST_F(ClockRandomTest, ReseedReplacesBitsEightToTwentyThreeOnly) {
  struct Case {
    const char* name;
    std::uint32_t before;
    double seed;
    std::uint32_t after;
  } cases[] = {
      {"10:30:15.123", 0x0500C3, 37815.109375, 0x3601C3},
      {"noon", 0x050000, 43200.0, 0x58E500},
      {"noon keeps the low byte", 0xFFFF7A, 43200.0, 0x58E57A},
      {"zero seed", 0x3601C3, 0.0, 0x0000C3},
  };
  // In each case the low byte of `before` survives, and the seed alone sets bits 8 to 23 whatever
  // they held.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock().random_state = c.before;
    reseed_random(c.seed);
    EXPECT_EQ(clock().random_state, c.after);
  }
}

TEST_F(ClockRandomTest, SecondReseedInARowWins) {
  clock().random_state = 0x050000;
  reseed_random(37815.109375);
  reseed_random(43200.0);
  EXPECT_EQ(clock().random_state, 0x58E500u);
}

TEST_F(ClockRandomTest, NextRandomStepsTheStateAndScalesIt) {
  struct Case {
    std::uint32_t before, after;
    float r;
  } cases[] = {
      {0x3601C3, 0x50657A, 0.31404841f},
      {0x58E500, 0x8CEFC3, 0.55053347f},
      {0xC4C4EC, 0xFFFFFF, 16777215.0f / 16777216.0f},
      {0xCDF641, 0x000000, 0.0f},
  };
  // r is the new state over 2^24: 0x50657A is 5,268,858, and 5,268,858 / 16,777,216 is 0.31404841;
  // 0xFFFFFF gives just below 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    clock().random_state = c.before;
    EXPECT_EQ(next_random(), c.r);
    EXPECT_EQ(clock().random_state, c.after);
  }
}

TEST_F(ClockRandomTest, LowByteCountsDrawsWhateverTheClockSays) {
  // Each draw at another time of day; the low byte still runs its sequence.
  const std::uint32_t times[] = {37'815'123, 510'714, 86'399'973};
  const std::uint32_t low_bytes[] = {0xC3, 0x7A, 0x55};
  // The fixture's low byte is 0; after each draw it reads 0xC3, then 0x7A, as in the worked draws,
  // because reseeding leaves it alone.
  EXPECT_EQ(clock().random_state & 0xFF, 0x00u);
  for (int i = 0; i < 3; ++i) {
    set_time_of_day(times[i]);
    clock_seeded_draw(250);
    EXPECT_EQ(clock().random_state & 0xFF, low_bytes[i]) << "after draw " << i + 1;
  }
}

TEST_F(ClockRandomTest, FloorSingleRoundsTowardMinusInfinity) {
  const float cases[][2] = {{0.0f, 0.0f}, {21.999998f, 21.0f}, {22.0f, 22.0f}, {-0.5f, -1.0f}, {249.99998f, 249.0f}};
  for (const auto& c : cases) EXPECT_EQ(floor_single(c[0]), c[1]) << c[0];
}

// 10:30:15.123 reads 37815.109375 s and reseeds 0x0500C3 to 0x3601C3; the step gives r 0.31404841,
// and r × 250 = 78.5 floors to 78, r × 100 = 31.4 to 31.
TEST_F(ClockRandomTest, ClockSeededDrawOfWorkedTimes) {
  struct Case {
    const char* name;
    std::uint32_t ms;
    std::uint32_t state;
    float n, draw;
    std::uint32_t state_after;
  } cases[] = {
      {"10:30:15.123, n 250", 37'815'123, 0x0500C3, 250, 78, 0x50657A},
      {"10:30:15.123, n 100", 37'815'123, 0x0500C3, 100, 31, 0x50657A},
      {"noon, n 252", 43'200'000, 0x000000, 252, 138, 0x8CEFC3},
      {"noon, n 250", 43'200'000, 0x000000, 250, 137, 0x8CEFC3},
      {"noon, n 100", 43'200'000, 0x000000, 100, 55, 0x8CEFC3},
      // 21.99999988 rounds to the single 22 before the rounding down.
      {"product rounds up to a whole number", 510'714, 0x000088, 250, 22, 1'476'395},
      {"smallest state", 3'398'681, 0x000041, 250, 0, 0x000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_time_of_day(c.ms);
    clock().random_state = c.state;
    EXPECT_EQ(clock_seeded_draw(c.n), c.draw);
    EXPECT_EQ(clock().random_state, c.state_after);
  }
}

TEST_F(ClockRandomTest, LargestStateDrawsOneBelowN) {
  for (float n : {4.0f, 100.0f, 200.0f, 250.0f, 252.0f, 6600.0f}) {
    SCOPED_TRACE(n);
    set_time_of_day(2'242'197);
    clock().random_state = 0x0000EC;  // the clock fills in 0xC4C4 above it
    // 0xFFFFFF gives r = 1 − 2^-24, and its product with each n still floors to n − 1.
    EXPECT_EQ(clock_seeded_draw(n), n - 1);
    EXPECT_EQ(clock().random_state, 0xFFFFFFu);
  }
}

TEST_F(ClockRandomTest, DrawsOverAWholeDayStayInRangeAndReachEveryValue) {
  for (float n : {4.0f, 252.0f}) {
    SCOPED_TRACE(n);
    std::set<float> seen;
    // 55 ms is just over one tick of 1000 / 18.2 ≈ 54.95 ms, so the loop reads nearly every clock
    // value of the day.
    for (std::uint32_t ms = 0; ms < 86'400'000; ms += 55) {
      set_time_of_day(ms);
      const float d = clock_seeded_draw(n);
      ASSERT_GE(d, 0.0f);
      ASSERT_LT(d, n);
      ASSERT_EQ(d, floor_single(d));
      seen.insert(d);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(n));
  }
}

}  // namespace
