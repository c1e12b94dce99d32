/*
 * Tests the food pellet step and random placement on GameVars with the simulated runtime's
 * ClockRandom. Pellets are drawn in colour 6, a pellet at the exact mouth pixel is eaten for 25
 * health and placed again on the next step, and placement repeats draws until the place lies in
 * the field. set_time_of_day and random_state are pinned so draws and places repeat; place_all
 * marks pellets present at given places.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

#include "game/game.h"
#include "game/pellets.h"
#include "platform/clock_random.h"
#include "platform/surface.h"
#include "tests/support/sim_fixture.h"

namespace {

// Lines of a placement; their values do not matter to these tests.
constexpr PlacementLines any_lines{1, 2, 3, 4, 5, 6, 7, 8, 9};

class PelletsTest : public SimTest {
 protected:
  GameVars g;
  ClockRandom& clock() { return sim.runtime().clock_random; }
  // Pins the clock so that it reads `ms` since midnight now.
  void set_time_of_day(std::uint32_t ms) {
    // The clock now reads `ms`: the start point is this elapsed moment and the time of day at it
    // is `ms`.
    clock().start_clock_ms = static_cast<std::int32_t>(sim.host().elapsed_ms());
    clock().start_day_ms = ms;
  }
  void place_all(std::initializer_list<std::pair<float, float>> at) {
    // Present flag, x and y for each of the five pellets, all float; place_all sets as many
    // pellets as it is given, in order, leaving the rest as they were.
    float* fields[5][3] = {{&g.pellet_1_present, &g.pellet_1_x, &g.pellet_1_y},
                           {&g.pellet_2_present, &g.pellet_2_x, &g.pellet_2_y},
                           {&g.pellet_3_present, &g.pellet_3_x, &g.pellet_3_y},
                           {&g.pellet_4_present, &g.pellet_4_x, &g.pellet_4_y},
                           {&g.pellet_5_present, &g.pellet_5_x, &g.pellet_5_y}};
    int k = 0;
    for (auto [x, y] : at) {
      *fields[k][0] = 1, *fields[k][1] = x, *fields[k][2] = y;
      ++k;
    }
  }
  // Scans the 320 by 200 page.
  std::set<std::pair<int, int>> pixels_of(int colour) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (pixel(x, y) == colour) out.insert({x, y});
    return out;
  }
};

TEST_F(PelletsTest, FirstStepPlacesAndDrawsAllFive) {
  // 10:00:00.000, no draw made yet.
  g.health = 650;
  // All five absent, so every pellet is placed and drawn; health stays 650 because none is eaten.
  food_pellet_step(g);
  const float expected[5][3] = {{1, 8, 95}, {1, 235, 76}, {1, 224, 89}, {1, 161, 38}, {1, 226, 33}};
  const float got[5][3] = {{g.pellet_1_present, g.pellet_1_x, g.pellet_1_y},
                           {g.pellet_2_present, g.pellet_2_x, g.pellet_2_y},
                           {g.pellet_3_present, g.pellet_3_x, g.pellet_3_y},
                           {g.pellet_4_present, g.pellet_4_x, g.pellet_4_y},
                           {g.pellet_5_present, g.pellet_5_x, g.pellet_5_y}};
  for (int k = 0; k < 5; ++k)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[k][i], expected[k][i]) << "pellet " << k + 1 << " field " << i;
  EXPECT_EQ(pixels_of(6), (std::set<std::pair<int, int>>{{8, 95}, {235, 76}, {224, 89}, {161, 38}, {226, 33}}));
  EXPECT_EQ(g.health, 650);
  EXPECT_EQ(clock().random_state, 0x5635E6u);  // 14 draws: two pellets needed a second pass
}

// Present pellets make no draws, so random_state is unchanged, and each is still drawn in colour
// 6.
TEST_F(PelletsTest, PlacedPelletsKeepTheirPlaceAndDrawNothing) {
  place_all({{10, 30}, {20, 40}, {30, 50}, {40, 60}, {50, 70}});
  const std::uint32_t state = clock().random_state;
  food_pellet_step(g);
  food_pellet_step(g);
  EXPECT_EQ(clock().random_state, state);
  EXPECT_EQ(pixels_of(6), (std::set<std::pair<int, int>>{{10, 30}, {20, 40}, {30, 50}, {40, 60}, {50, 70}}));
}

TEST_F(PelletsTest, PelletUnderTheHeadIsDrawnOverItEatenAndPlacedAgainNextStep) {
  place_all({{10, 30}, {20, 40}, {120, 60}, {40, 60}, {50, 70}});
  g.health = 650;
  g.mouth_x = 120, g.mouth_y = 60;
  // Colour 4 under the pellet shows the pellet is drawn over the head.
  plot_point(120, 60, 4);  // the head pixel of the snake step
  food_pellet_step(g);
  EXPECT_EQ(pixel(120, 60), 6);
  // 650 plus 25 for the one pellet eaten.
  EXPECT_EQ(g.health, 675);
  EXPECT_EQ(g.pellet_3_present, 0);
  EXPECT_EQ(g.pellet_3_x, 120);  // the old place stays until the next placement
  EXPECT_EQ(g.pellet_3_y, 60);

  clear_screen();
  food_pellet_step(g);
  EXPECT_EQ(g.pellet_3_present, 1);
  // The same place a fresh fixture's first placement gives, as in the first test.
  EXPECT_EQ(g.pellet_3_x, 8);
  EXPECT_EQ(g.pellet_3_y, 95);
  EXPECT_EQ(pixel(8, 95), 6);
  EXPECT_EQ(pixel(120, 60), 0);  // the cleared page
  EXPECT_EQ(g.health, 675);
}

TEST_F(PelletsTest, TwoPelletsOnThePixelUnderTheHeadAreBothEaten) {
  place_all({{10, 30}, {120, 60}, {30, 50}, {120, 60}, {50, 70}});
  g.health = 650;
  g.mouth_x = 120, g.mouth_y = 60;
  food_pellet_step(g);
  // 25 for each of the two pellets on that pixel.
  EXPECT_EQ(g.health, 700);
  EXPECT_EQ(g.pellet_2_present, 0);
  EXPECT_EQ(g.pellet_4_present, 0);
  EXPECT_EQ(g.pellet_1_present + g.pellet_3_present + g.pellet_5_present, 3);
  EXPECT_EQ(pixel(120, 60), 6);
}

TEST_F(PelletsTest, OnlyTheExactHeadPixelEats) {
  // One pixel off in each direction, and the coordinates swapped; `g` carries over cases, so each
  // resets pellets and health.
  const std::pair<float, float> mouths[] = {{119, 60}, {121, 60}, {120, 59}, {120, 61}, {60, 120}};
  for (auto [mx, my] : mouths) {
    SCOPED_TRACE(::testing::Message() << mx << "," << my);
    place_all({{10, 30}, {20, 40}, {120, 60}, {40, 60}, {50, 70}});
    g.health = 650;
    g.mouth_x = mx, g.mouth_y = my;
    food_pellet_step(g);
    EXPECT_EQ(g.health, 650);
    EXPECT_EQ(g.pellet_3_present, 1);
  }
}

TEST_F(PelletsTest, RejectedDrawsStartThePlacementOver) {
  struct Case {
    const char* name;
    std::uint32_t ms, state;
    float x, y;
    std::uint32_t state_after;
  } cases[] = {
      {"x of 0", 3'398'681, 0x000041, 173, 61, 0x9C867A},
      {"y below 25, then x at its largest", 36'000'110, 0x000000, 249, 39, 0x648BC4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_time_of_day(c.ms);
    clock().random_state = c.state;
    float present = 0, x = 0, y = 0;
    place_at_random(present, x, y, any_lines);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(clock().random_state, c.state_after);
  }
}

// Within one clock step every reseed writes the same upper bits, so a
// placement is fixed by the clock step and the low byte. Every pair that the
// day's clock steps can give ends inside the field, within 7 passes.
TEST_F(PelletsTest, PlacementEndsInsideTheFieldForEveryClockStepAndLowByte) {
  // Keyed on random_state with its low byte removed; a repeat means that clock step's placements
  // were already tested.
  std::set<std::uint32_t> upper_bits_seen;
  int steps = 0;
  // Every 50 ms of a day, 1,728,000 times, reseeding as the game would at that time.
  for (std::uint32_t ms = 0; ms < 86'400'000; ms += 50) {
    set_time_of_day(ms);
    reseed_random(seconds_since_midnight());
    if (!upper_bits_seen.insert(clock().random_state >> 8).second) continue;
    ++steps;
    std::uint32_t low = 0;
    // 253 * low + 195 modulo 256 has full period, since 253 - 1 is a multiple of 4 and 195 is odd,
    // so the 256 steps visit every low byte once.
    for (int i = 0; i < 256; ++i, low = (253 * low + 195) & 0xFF) {
      clock().random_state = low;
      float present = 0, x = 0, y = 0;
      place_at_random(present, x, y, any_lines);
      ASSERT_EQ(present, 1);
      ASSERT_TRUE(x >= 1 && x <= 249 && y >= 25 && y <= 99) << ms << " " << low << ": " << x << "," << y;
      // Draws made, counted on the low byte's cycle; a pass makes one or two.
      int draws = 0;
      // Steps from the first low byte to the final one along the same cycle; 14 allows 7 passes of
      // two draws.
      for (std::uint32_t b = low; b != (clock().random_state & 0xFF); b = (253 * b + 195) & 0xFF) ++draws;
      ASSERT_LE(draws, 14) << ms << " " << low;
    }
  }
  // More than 60000 distinct upper bits shows the day's clock steps were covered.
  EXPECT_GT(steps, 60000);
}

}  // namespace
