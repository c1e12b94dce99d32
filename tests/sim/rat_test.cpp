#include <gtest/gtest.h>

#include <optional>

#include "tests/support/frame_fixture.h"

namespace {

// 43,199,973 ms is the first millisecond at which the clock reads noon
// (43200 s); it keeps that reading for 55 ms, longer than a frame.
constexpr std::uint32_t clock_step_of_noon = 43'199'973;

class RatFrames : public FrameTest {
 protected:
  RatFrames() {
    put_snake(-100, -100, 1);  // off the page, clear of every rat's path
    frame();                   // into manual display, so the next frames are plain
  }

  // Arms the next frame as the one in which a rat enters; with `move_frame`
  // false the entry frame gives the rat no step.
  void next_frame_enters(std::uint32_t low_byte, bool move_frame) {
    g.rat_timer = 1999;
    g.rat_step_counter = move_frame ? 1 : 0;
    pin_time_of_day(clock_step_of_noon);
    set_random_low_byte(low_byte);
  }

  PixelSet rat_pixels(int colour) { return pixels_of(colour); }
};

// At noon the reseed gives the upper state bits 0x58E5; the low byte then
// decides the two draws (with 0x00 the side draw is 0.55053347 x 4: left).
struct Entry {
  const char* side_name;
  std::uint32_t low_byte;
  float side, x, y, heading;
};

constexpr Entry entries[] = {
    {"top", 29, 0, 79, -10, 1},
    {"bottom", 5, 1, 125, 220, 2},
    {"left", 0, 2, -10, 93, 3},
    {"right", 52, 3, 420, 26, 4},
};

TEST_F(RatFrames, ARatEntersEvery2000thFrameFromTheDrawnSide) {
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.side_name);
    g.rat_heading = 0;  // the last case's rat gone
    next_frame_enters(e.low_byte, false);
    g.rat_timer = 1998;
    frame();
    EXPECT_EQ(g.rat_timer, 1999);
    EXPECT_EQ(g.rat_heading, 0) << "one frame early";

    next_frame_enters(e.low_byte, false);
    frame();
    EXPECT_EQ(g.rat_timer, 0);
    EXPECT_EQ(g.rat_side, e.side);
    EXPECT_EQ(g.rat_x, e.x);
    EXPECT_EQ(g.rat_y, e.y);
    EXPECT_EQ(g.rat_heading, e.heading);
    EXPECT_EQ(g.rat_step_counter, 1);
    EXPECT_TRUE(rat_pixels(7).empty() && rat_pixels(88).empty()) << "no rat enters in sight";
  }
}

TEST_F(RatFrames, AnEntryOnAMoveFrameTakesTheFirstStepAtOnce) {
  next_frame_enters(29, true);  // from the top
  frame();
  EXPECT_EQ(g.rat_x, 79);
  EXPECT_EQ(g.rat_y, -9);
  EXPECT_EQ(g.rat_step_counter, 0);
}

struct RatRun {
  const Entry* entry;
  int first_visible_frame;  // counted from the entry frame, 0
  PixelSet first_visible;   // colour 7 there; no colour 88 yet
  int sample_frame;         // a frame with the whole rat on the page
  PixelSet sample_body, sample_tail;
  // The way out, from where the test puts the rat after the sample (moving
  // on the second frame after): the last frame that shows it, with its last
  // pixel of tail, and the frame of the move that reaches the exit value.
  float near_exit;
  int last_visible_frame;
  Pixel last_tail;
  int exit_frame;
};

TEST_F(RatFrames, EachRatCrossesThePageAPixelEverySecondFrameAndLeavesAtItsExit) {
  // Frame k after the entry makes move (k + 1) / 2 on odd k.
  const RatRun cases[] = {
      // Down from (79, -10): shows at y -4 (move 6); y 90 at move 100; last shows at y 205, exits at y 220.
      {&entries[0], 11, {{80, 0}}, 199,
       run_of(79, 91, 79, 93) + run_of(80, 91, 80, 94) + run_of(81, 91, 81, 93), run_of(80, 84, 80, 90),  //
       200, 11, {80, 199}, 40},
      // Up from (125, 220): shows at y 199 (move 21); y 110 at move 110; its tail shows until y -11, exits at y -12.
      {&entries[1], 41, {{126, 199}}, 219,
       run_of(125, 111, 125, 113) + run_of(126, 110, 126, 114) + run_of(127, 111, 127, 113),
       run_of(126, 115, 126, 121),  //
       -5, 13, {126, 0}, 14},
      // Right from (-10, 93): shows at x -4 (move 6); x 100 at move 110; last shows at x 325, exits at x 420.
      {&entries[2], 11, {{0, 94}}, 219,
       run_of(101, 93, 103, 93) + run_of(101, 94, 104, 94) + run_of(101, 95, 103, 95), run_of(94, 94, 100, 94),  //
       320, 11, {319, 94}, 200},
      // Left from (420, 26): shows at x 319 (move 101); x 300 at move 120; its tail shows until x -11, exits at x -12.
      {&entries[3], 201, {{319, 27}}, 239,
       run_of(301, 26, 303, 26) + PixelSet{{300, 27}} + run_of(301, 28, 303, 28), run_of(301, 27, 311, 27),  //
       -5, 13, {0, 27}, 14},
  };
  for (const RatRun& c : cases) {
    SCOPED_TRACE(c.entry->side_name);
    next_frame_enters(c.entry->low_byte, false);
    frame();
    std::optional<int> first_visible;
    for (int k = 1; k <= c.sample_frame && !HasFatalFailure(); ++k) {
      frame();
      const PixelSet body = rat_pixels(7), tail = rat_pixels(88);
      const bool visible = !body.empty() || !tail.empty();
      if (visible && !first_visible) {
        first_visible = k;
        EXPECT_EQ(body, c.first_visible);
        EXPECT_TRUE(tail.empty());
      }
    }
    EXPECT_EQ(first_visible, c.first_visible_frame);
    EXPECT_EQ(rat_pixels(7), c.sample_body);
    EXPECT_EQ(rat_pixels(88), c.sample_tail);

    (g.rat_heading <= 2 ? g.rat_y : g.rat_x) = c.near_exit;
    g.rat_step_counter = 0;
    std::optional<int> last_visible, exit;
    PixelSet last_tail;
    for (int k = 1; !exit && k <= 300 && !HasFatalFailure(); ++k) {
      const float health_before = g.health;
      frame();
      EXPECT_LE(g.health, health_before) << "nothing is caught, frame " << k;
      const PixelSet body = rat_pixels(7), tail = rat_pixels(88);
      if (!body.empty() || !tail.empty()) {
        last_visible = k;
        last_tail = tail;
        EXPECT_EQ(body.empty(), true) << "only the tail shows on the way out, frame " << k;
      }
      if (g.rat_heading == 0) exit = k;
    }
    EXPECT_EQ(last_visible, c.last_visible_frame);
    EXPECT_EQ(last_tail, PixelSet{c.last_tail});
    EXPECT_EQ(exit, c.exit_frame);
  }
}

// The snake heads down so that its mouth is its rear end moved 7 down.
struct Catch {
  const char* name;
  float heading, rat_x, rat_y;  // before this frame's move
  float mouth_x, mouth_y;
  bool move_frame, caught;
};

TEST_F(RatFrames, TheHeadCatchesTheRatAnywhereInItsBodysBoxOnAMoveFrame) {
  constexpr float big = 33'554'436.0f;  // 2^25 + 4; singles here lie 4 apart
  const Catch cases[] = {
      {"right, top-left corner", 3, 149, 100, 150, 100, true, true},
      {"right, bottom-right corner", 3, 149, 100, 154, 102, true, true},
      {"right, top-right corner", 3, 149, 100, 154, 100, true, true},
      {"right, one past the box", 3, 149, 100, 155, 101, true, false},
      {"right, on the tail", 3, 149, 100, 149, 101, true, false},
      {"right, below the box", 3, 149, 100, 152, 103, true, false},
      {"down, bottom-right corner", 1, 80, 60, 82, 65, true, true},
      {"down, top-left corner", 1, 80, 60, 80, 61, true, true},
      {"down, on the tail", 1, 80, 60, 81, 60, true, false},
      {"down, one right of the box", 1, 80, 60, 83, 63, true, false},
      {"up, bottom-right corner", 2, 120, 70, 122, 73, true, true},
      {"up, on the tail", 2, 120, 70, 121, 74, true, false},
      {"left, bottom-left corner", 4, 200, 150, 199, 152, true, true},
      {"left, on the tail", 4, 200, 150, 204, 151, true, false},
      {"no move this frame", 3, 150, 100, 152, 101, false, false},
      {"on the exit step, off the page", 3, 419, 100, 420, 101, true, true},
      // rat_x + 2 is 2^25 + 6, which a single would round up to the mouth's 2^25 + 8.
      {"far out, past the unrounded edge", 1, big, 60, big + 4, 62, true, false},
      {"far out, on the left edge", 1, big, 60, big, 62, true, true},
  };
  for (const Catch& c : cases) {
    SCOPED_TRACE(c.name);
    g.rat_heading = c.heading;
    g.rat_x = c.rat_x;
    g.rat_y = c.rat_y;
    g.rat_step_counter = c.move_frame ? 1 : 0;
    g.health = 650;
    g.bulge_active = 0;
    put_snake(c.mouth_x, c.mouth_y - 7, 3);
    frame();
    EXPECT_EQ(g.health, c.caught ? 750 : 650);
    EXPECT_EQ(g.bulge_active, c.caught ? 1 : 0);
    const bool exit_reached = c.rat_x == 419;
    EXPECT_EQ(g.rat_heading, c.caught || exit_reached ? 0 : c.heading);
    if (c.caught) {
      EXPECT_TRUE(rat_pixels(7).empty() && rat_pixels(88).empty()) << "a caught rat is not drawn";
    }
  }
}

}  // namespace
