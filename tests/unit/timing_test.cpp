#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/keyboard.h"
#include "platform/timing.h"
#include "tests/support/sim_fixture.h"

namespace {

constexpr double period = 1000.0 / 60;

class FrameLimitTest : public SimTest {
 protected:
  double now() { return sim.host().now_ms(); }
  // Calls the limiter and tells when it returned.
  double limit() {
    limit_frame_rate(60);
    return now();
  }
};

TEST_F(FrameLimitTest, ATightLoopKeepsTheRhythmOfSixtyAndTheFirstCallIsFree) {
  const double start = now();
  EXPECT_EQ(limit(), start);  // only sets the mark
  for (int k = 1; k <= 60; ++k) {
    const double t = limit();
    // Each return falls on the rhythm measured from the mark, at most one
    // whole-millisecond sleep late.
    EXPECT_GE(t - start, k * period - 1e-9) << "call " << k;
    EXPECT_LE(t - start, k * period + 1) << "call " << k;
  }
}

struct LateCase {
  const char* name;
  int work_ms;  // time spent between two calls
  bool mark_moves_one_period;
};

TEST_F(FrameLimitTest, ALateFrameReturnsAtOnceAndOnlyAVeryLateOneRestartsTheRhythm) {
  const LateCase cases[] = {
      {"a little late", 20, true},
      {"two periods late", 40, true},
      {"just within 32 ms over", 47, true},  // and at most 1 ms from the mark to the return
      {"just beyond", 50, false},
      {"a pause of 100 ms", 100, false},
  };
  double& mark = sim.runtime().timing.frame_rate_mark;
  for (const LateCase& c : cases) {
    SCOPED_TRACE(c.name);
    limit();
    limit();
    const double on_rhythm = mark;
    sim.host().sleep_ms(c.work_ms);
    const double late = now();
    EXPECT_EQ(limit(), late);
    EXPECT_DOUBLE_EQ(mark, c.mark_moves_one_period ? on_rhythm + period : late);
    // The next call keeps the rhythm from the mark: a short frame after a
    // little lateness, none at all after two periods, a whole one after a restart.
    const double due = std::max(late, mark + period);
    const double next = limit();
    EXPECT_GE(next, due);
    EXPECT_LE(next, due + 1);
  }
}

TEST_F(FrameLimitTest, RatesOutOfRangeRaiseError5WithoutWaiting) {
  const double rates[] = {0, -60, 0.01, -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  for (double rate : rates) {
    SCOPED_TRACE(rate);
    sim.runtime().control.current_error = 0;
    const double before = now();
    limit_frame_rate(rate);
    EXPECT_EQ(sim.runtime().control.current_error, 5u);
    EXPECT_EQ(now(), before);
  }
  // A period of exactly 60 s is still allowed.
  sim.runtime().control.current_error = 0;
  limit_frame_rate(1000.0 / 60000);
  EXPECT_EQ(sim.runtime().control.current_error, 0u);
}

TEST_F(FrameLimitTest, APauseHoldsTheWaitUntilTheResumingKey) {
  limit();
  const double start = now();
  sim.host().press_at(start + 3, key::pause);
  sim.host().press_at(start + 500, 'w');  // only resumes
  limit();
  EXPECT_GE(now(), start + 500);
  EXPECT_LE(now(), start + 511);
  EXPECT_EQ(read_key_string(), "");
}

struct ShutdownCase {
  const char* name;
  std::function<void()> wait;
};

TEST(Waits, AWindowCloseEndsTheProgramFromInsideAWait) {
  const ShutdownCase cases[] = {
      {"frame limit", [] { for (;;) limit_frame_rate(60); }},
      {"wait for a key", [] { sleep_or_key(0); }},
      {"timed wait", [] { sleep_or_key(7); }},
  };
  for (const ShutdownCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimRuntime sim;
    set_screen_mode(13);
    const double close_at = sim.host().now_ms() + 200;
    sim.host().at_ms(close_at, [&] { sim.runtime().control.close_request = 1; });
    EXPECT_EQ(sim.run(c.wait), 0);
    // Seen at the next housekeeping pass, then the game parks within a slice,
    // and the process ends at the pass after that.
    EXPECT_LE(sim.host().now_ms(), close_at + 16 + 16 + 16);
  }
}

}  // namespace
