#include "tests/support/frame_fixture.h"

#include <algorithm>

#include "platform/clock_random.h"

FrameTest::FrameTest() {
  start_up(g);
  g.points_needed = 1e9f;
}

void FrameTest::frame() {
  ++frames_run;
  ASSERT_EQ(run_frame(g), FrameExit::next_frame) << "frame " << frames_run;
}

void FrameTest::frames(int n) {
  for (int i = 0; i < n && !HasFatalFailure(); ++i) frame();
}

void FrameTest::put_snake(float x, float y, float direction) {
  g.snake_x = x;
  g.snake_y = y;
  g.direction = direction;
}

void FrameTest::pin_time_of_day(std::uint32_t ms) {
  ClockRandom& c = sim.runtime().clock_random;
  c.start_clock_ms = static_cast<std::int32_t>(sim.host().elapsed_ms());
  c.start_day_ms = ms;
}

void FrameTest::set_random_low_byte(std::uint32_t low) {
  ClockRandom& c = sim.runtime().clock_random;
  c.random_state = (c.random_state & ~0xFFu) | (low & 0xFFu);
}

PixelSet FrameTest::pixels_of(int colour, int x1, int y1, int x2, int y2) {
  PixelSet out;
  for (int y = std::max(y1, 0); y <= std::min(y2, 199); ++y)
    for (int x = std::max(x1, 0); x <= std::min(x2, 319); ++x)
      if (pixel(x, y) == colour) out.insert({x, y});
  return out;
}

PixelSet run_of(int x1, int y1, int x2, int y2) {
  PixelSet out;
  for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) out.insert({x, y});
  return out;
}

PixelSet operator+(PixelSet a, const PixelSet& b) {
  a.insert(b.begin(), b.end());
  return a;
}
