/*
 * Prepares frame-loop tests and gives them helpers. The constructor runs start_up, puts the level
 * target out of reach and parks every item off the page. The helpers run frames, place the snake,
 * steer the clock and random state, and collect page pixels as PixelSets that tests compare with
 * run_of boxes joined by +.
 */
#include "tests/support/frame_fixture.h"

#include <algorithm>

#include "platform/clock_random.h"

FrameTest::FrameTest() {
  start_up(g);
  g.points_needed = 1e9f;
  // Every pellet and prey present off the page, where no mouth comes: they
  // are neither drawn nor placed again, so they draw no random numbers. A
  // prey that a test has eaten comes back only on the rarest roll.
  float* const items[][3] = {
      {&g.pellet_1_present, &g.pellet_1_x, &g.pellet_1_y}, {&g.pellet_2_present, &g.pellet_2_x, &g.pellet_2_y},
      {&g.pellet_3_present, &g.pellet_3_x, &g.pellet_3_y}, {&g.pellet_4_present, &g.pellet_4_x, &g.pellet_4_y},
      {&g.pellet_5_present, &g.pellet_5_x, &g.pellet_5_y}, {&g.prey_a_present, &g.prey_a_x, &g.prey_a_y},
      {&g.prey_b_present, &g.prey_b_x, &g.prey_b_y},       {&g.prey_c_present, &g.prey_c_x, &g.prey_c_y},
      {&g.prey_d_present, &g.prey_d_x, &g.prey_d_y},
  };
  // Each item gets its own y, -1000 up to -992, so no two items share a place.
  float y = -1000;
  for (auto& item : items) {
    *item[0] = 1;
    *item[1] = -1000;
    *item[2] = y++;
  }
  // 6600 is the largest odds in the level table that the level tests check.
  g.prey_a_odds = g.prey_b_odds = g.prey_c_odds = g.prey_d_odds = 6600;
}

void FrameTest::frame() {
  ++frames_run;
  // A failed ASSERT ends only this call; frames() checks HasFatalFailure so that it stops the loop
  // as well.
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
  // The clock's start point is moved to the host's current elapsed time, so from now on the clock
  // reads ms plus the host time elapsed since this call.
  c.start_clock_ms = static_cast<std::int32_t>(sim.host().elapsed_ms());
  c.start_day_ms = ms;
}

void FrameTest::set_random_low_byte(std::uint32_t low) {
  ClockRandom& c = sim.runtime().clock_random;
  // Only the low 8 bits of low are used, e.g. state 0x12345678 with low 0x1AB becomes 0x123456AB.
  c.random_state = (c.random_state & ~0xFFu) | (low & 0xFFu);
}

PixelSet FrameTest::pixels_of(int colour, int x1, int y1, int x2, int y2) {
  PixelSet out;
  // The box is clipped to the 320 x 200 page, so corners outside the page are allowed.
  for (int y = std::max(y1, 0); y <= std::min(y2, 199); ++y)
    for (int x = std::max(x1, 0); x <= std::min(x2, 319); ++x)
      if (pixel(x, y) == colour) out.insert({x, y});
  return out;
}

PixelSet run_of(int x1, int y1, int x2, int y2) {
  PixelSet out;
  // The ends may come in either order, e.g. run_of(5, 0, 2, 0) gives x 2 to 5 at y 0.
  for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) out.insert({x, y});
  return out;
}

PixelSet operator+(PixelSet a, const PixelSet& b) {
  a.insert(b.begin(), b.end());
  return a;
}
