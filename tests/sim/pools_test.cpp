/*
 * Checks the four pools over whole frames. One test covers their colours: the pools stay black
 * until frame 50, then two blues swap between even and odd rows every 50 frames, with a ring of
 * colour 120 around each pool. The other tests cover drinking, where every 150th frame with the
 * mouth in a pool adds ten water. expect_pools compares each pool's box and its surrounding ring
 * against pixel sets built from runs. The drinking tests show that the game checks the previous
 * frame's mouth, so both entering and leaving a pool show up a frame late.
 */
#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "tests/support/frame_fixture.h"

namespace {

struct PoolBox {
  const char* name;
  int left, top;  // 11 wide, 8 high
};

constexpr PoolBox pools[] = {
    {"upper left", 50, 50}, {"upper right", 100, 50}, {"lower left", 50, 100}, {"lower right", 100, 100}};

class PoolFrames : public FrameTest {
 protected:
  // Every pixel of every pool, and the ring of pixels around each pool.
  void expect_pools(int even, int odd) {
    for (const PoolBox& p : pools) {
      SCOPED_TRACE(p.name);
      PixelSet even_rows, odd_rows;
      // Rows are split by the parity of the absolute y; a pool with top 50 has even rows 50, 52,
      // 54 and 56.
      for (int y = p.top; y < p.top + 8; ++y) {
        PixelSet& rows = y % 2 == 0 ? even_rows : odd_rows;
        rows = rows + run_of(p.left, y, p.left + 10, y);
      }
      // The box reaches one pixel past the pool on each side, so its edge is exactly the ring; for
      // the pool at (50, 50) it spans x 49 to 61 and y 49 to 58.
      const int l = p.left - 1, t = p.top - 1, r = p.left + 11, b = p.top + 8;
      // Before frame 50 both colours are 0, so a single query must hold every pool pixel.
      if (even == odd) {
        EXPECT_EQ(pixels_of(even, l, t, r, b), even_rows + odd_rows);
      } else {
        EXPECT_EQ(pixels_of(even, l, t, r, b), even_rows);
        EXPECT_EQ(pixels_of(odd, l, t, r, b), odd_rows);
      }
      EXPECT_EQ(pixels_of(120, l, t, r, b), run_of(l, t, r, t) + run_of(l, b, r, b) + run_of(l, t, l, b) + run_of(r, t, r, b));
    }
  }
};

TEST_F(PoolFrames, PoolsAreBlackUntilTheFiftiethFrameThenSwapBluesEvery50Frames) {
  put_snake(200, 150, 1);
  const struct {
    int frame;
    int even, odd;
    float phase, counter;
  } checkpoints[] = {
      {1, 0, 0, 0, 1},       {49, 0, 0, 0, 49},     {50, 55, 54, 1, 0},  {51, 55, 54, 1, 1},
      {99, 55, 54, 1, 49},   {100, 54, 55, 0, 0},   {149, 54, 55, 0, 49}, {150, 55, 54, 1, 0},
  };
  for (const auto& c : checkpoints) {
    // Advances from the frames already run to the checkpoint's frame number.
    frames(c.frame - frames_run);
    SCOPED_TRACE(testing::Message() << "frame " << c.frame);
    EXPECT_EQ(g.shimmer_phase, c.phase);
    EXPECT_EQ(g.shimmer_counter, c.counter);
    EXPECT_EQ(g.pool_colour_even, static_cast<float>(c.even));
    expect_pools(c.even, c.odd);
  }
}

TEST_F(PoolFrames, EveryHundredAndFiftiethFrameInAPoolAddsTenWater) {
  put_snake(45, 103, 1);  // mouth (52, 103), in the lower left pool
  frame();
  EXPECT_EQ(g.drink_counter, 0) << "the first frame tests the mouth at (0, 0)";
  const struct {
    int frame;
    float drink_counter, water;
  } checkpoints[] = {
      {2, 1, 100},
      {99, 98, 100},
      {100, 99, 99},  // a thirst tick
      {150, 149, 99},
      {151, 0, 109},
      {300, 149, 107},
      {301, 0, 117},
  };
  // The counter reaches 149 and resets on the next in-pool frame, which adds ten water: 99 becomes
  // 109 at frame 151. By the checkpoints, thirst ticks at frames 100, 200 and 300 take one each.
  for (const auto& c : checkpoints) {
    frames(c.frame - frames_run);
    SCOPED_TRACE(testing::Message() << "frame " << c.frame);
    EXPECT_EQ(g.drink_counter, c.drink_counter);
    EXPECT_EQ(g.water, c.water);
  }
}

TEST_F(PoolFrames, DrinkingTestsTheMouthOfThePreviousFrame) {
  put_snake(92, 100, 1);  // mouth (99, 100): one pixel left of the lower right pool
  frames(3);
  EXPECT_EQ(g.drink_counter, 0);

  key_press('d');  // read by the key polling of frame 4, which moves the snake in
  key_release('d');
  frame();
  EXPECT_EQ(g.snake_x, 93);
  EXPECT_EQ(g.mouth_x, 99);
  frame();
  EXPECT_EQ(g.mouth_x, 100);
  EXPECT_EQ(g.drink_counter, 0) << "frame 5 still tests frame 4's mouth";
  frame();
  EXPECT_EQ(g.drink_counter, 1);
  frames(10);
  EXPECT_EQ(g.drink_counter, 11);

  // The counter still climbs for two frames (12, 13) before it sees the mouth outside.
  key_press('a');  // turns round on the rear end: the mouth leaves the pool
  key_release('a');
  frame();
  frame();
  EXPECT_EQ(g.mouth_x, 85);
  EXPECT_EQ(g.drink_counter, 13) << "leaving is seen a frame late too";
  frame();
  EXPECT_EQ(g.drink_counter, 0);
}

}  // namespace
