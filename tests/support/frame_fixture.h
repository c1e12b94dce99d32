// Whole frames of the frame loop on the simulated host: the game's variables
// as start-up leaves them, a level target out of reach, the pellets and prey
// out of the way, and a clock that a test can pin to a time of day.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>

#include "game/game.h"
#include "tests/support/sim_fixture.h"

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

class FrameTest : public SimTest {
 protected:
  FrameTest();

 private:
  std::unique_ptr<GameVars> vars_ = std::make_unique<GameVars>();  // before g, which refers to it

 protected:
  GameVars& g = *vars_;
  int frames_run = 0;

  // One pass of the frame loop; fails the test if it leaves the loop.
  void frame();
  void frames(int n);

  // The snake's rear end and heading; its mouth follows at the next snake step.
  void put_snake(float x, float y, float direction);
  // Makes the clock read `ms` since midnight from now on, moving with the host.
  void pin_time_of_day(std::uint32_t ms);
  // Sets the low byte of the random state (the upper bits come from the clock).
  void set_random_low_byte(std::uint32_t low);

  // The pixels of `colour` within the box [x1, x2] x [y1, y2] of the page.
  PixelSet pixels_of(int colour, int x1 = 0, int y1 = 0, int x2 = 319, int y2 = 199);
};

// The pixels of a horizontal or vertical run, both ends included.
PixelSet run_of(int x1, int y1, int x2, int y2);
PixelSet operator+(PixelSet a, const PixelSet& b);
