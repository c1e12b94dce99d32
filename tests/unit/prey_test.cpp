/*
 * Tests the prey logic of one game frame: prey_appearance_rolls, which rerolls absent kinds, and
 * prey_step, which skips kinds with a nonzero roll, places and draws the rest, and eats those
 * under the mouth. The fixture builds level-1 GameVars and clears the screen. The tests then check
 * rolls, places, pixels, score, health and the generator's state. The kinds table lets one loop
 * address each kind's fields through member pointers.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "game/game.h"
#include "platform/clock_random.h"
#include "platform/surface.h"
#include "tests/support/sim_fixture.h"

namespace {

// One kind's fields, as member pointers into GameVars, with the colour it is drawn in and the
// points it should give.
struct PreyRefs {
  const char* name;
  float GameVars::*present;
  float GameVars::*roll;
  float GameVars::*x;
  float GameVars::*y;
  float GameVars::*odds;
  int colour;
  float points;
};

// The order is A to D; tests index it directly, so kinds[1] is B. The points here must match those
// set in the fixture.
constexpr PreyRefs kinds[] = {
    {"A", &GameVars::prey_a_present, &GameVars::prey_a_roll, &GameVars::prey_a_x, &GameVars::prey_a_y,
     &GameVars::prey_a_odds, 10, 150},
    {"B", &GameVars::prey_b_present, &GameVars::prey_b_roll, &GameVars::prey_b_x, &GameVars::prey_b_y,
     &GameVars::prey_b_odds, 11, 450},
    {"C", &GameVars::prey_c_present, &GameVars::prey_c_roll, &GameVars::prey_c_x, &GameVars::prey_c_y,
     &GameVars::prey_c_odds, 7, 600},
    {"D", &GameVars::prey_d_present, &GameVars::prey_d_roll, &GameVars::prey_d_x, &GameVars::prey_d_y,
     &GameVars::prey_d_odds, 15, 700},
};

class PreyTest : public SimTest {
 protected:
  GameVars g;
  PreyTest() {
    g.prey_a_points = 150, g.prey_b_points = 450, g.prey_c_points = 600, g.prey_d_points = 700;
    g.health = 650;
    // The odds of level 1.
    g.prey_a_odds = 200, g.prey_b_odds = 200, g.prey_c_odds = 400, g.prey_d_odds = 600;
    // Keep the prey's roll or placement from reaching the pellets' draws.
    g.pellet_1_present = g.pellet_2_present = g.pellet_3_present = g.pellet_4_present = g.pellet_5_present = 1;
    clear_screen();
  }
  // Reading the generator's state lets a test count draws or show that none was made.
  std::uint32_t random_state() { return sim.runtime().clock_random.random_state; }
  // With present set and roll 0, prey_step neither skips the kind nor places it anew, so it stays
  // at (x, y) and can be eaten there.
  void put(const PreyRefs& k, float x, float y) {
    g.*k.present = 1, g.*k.roll = 0, g.*k.x = x, g.*k.y = y;
  }
};

TEST_F(PreyTest, AbsentPreyRollInTheOrderCBADAndPresentPreyKeepRollZero) {
  // 10:00:00.000, no draw made yet; B is on the field.
  put(kinds[1], 40, 40);
  // Nonzero starting rolls show that each absent kind's roll is overwritten, while present B keeps
  // 0.
  g.prey_a_roll = g.prey_c_roll = g.prey_d_roll = 7;
  prey_appearance_rolls(g);
  EXPECT_EQ(g.prey_c_roll, 14);   // first draw, n 400
  EXPECT_EQ(g.prey_a_roll, 190);  // second, n 200
  EXPECT_EQ(g.prey_d_roll, 439);  // third, n 600
  EXPECT_EQ(g.prey_b_roll, 0);
  EXPECT_EQ(random_state() & 0xFF, 0x55u);  // three draws
}

TEST_F(PreyTest, NonZeroRollSkipsTheKindWhole) {
  // With every roll nonzero, no kind may draw, be drawn or be eaten, even with the mouth on the
  // start place.
  for (const PreyRefs& k : kinds) g.*k.roll = 3;
  g.mouth_x = 0, g.mouth_y = 0;  // the start place of every prey
  const std::uint32_t state = random_state();
  prey_step(g);
  EXPECT_EQ(random_state(), state);
  EXPECT_EQ(pixel(0, 0), 0);
  EXPECT_EQ(g.score, 0);
  EXPECT_EQ(g.health, 650);
  for (const PreyRefs& k : kinds) EXPECT_EQ(g.*k.present, 0) << k.name;
}

TEST_F(PreyTest, ZeroRollPlacesAbsentPreyInTheOrderABCDAndDrawsThem) {
  prey_step(g);
  const float expected[4][2] = {{8, 95}, {235, 76}, {224, 89}, {161, 38}};
  for (int i = 0; i < 4; ++i) {
    const PreyRefs& k = kinds[i];
    SCOPED_TRACE(k.name);
    EXPECT_EQ(g.*k.present, 1);
    EXPECT_EQ(g.*k.x, expected[i][0]);
    EXPECT_EQ(g.*k.y, expected[i][1]);
    EXPECT_EQ(pixel(static_cast<int>(expected[i][0]), static_cast<int>(expected[i][1])), k.colour);
  }
}

TEST_F(PreyTest, EatingAKindAddsItsPointsAndCostsTenHealth) {
  // Each kind is tried from the same snapshot, so score and health start at 0 and 650 every time.
  const GameVars start = g;
  for (const PreyRefs& k : kinds) {
    SCOPED_TRACE(k.name);
    g = start;
    // The other kinds sit away from the mouth, so only k is eaten.
    for (const PreyRefs& other : kinds) put(other, 20, 30);
    put(k, 120, 60);
    g.mouth_x = 120, g.mouth_y = 60;
    prey_step(g);
    EXPECT_EQ(g.score, k.points);
    EXPECT_EQ(g.health, 640);
    EXPECT_EQ(g.*k.present, 0);
    EXPECT_EQ(g.*k.roll, 0);  // until the next frame's roll
    EXPECT_EQ(g.*k.x, 120);   // the place stays stored
    EXPECT_EQ(g.*k.y, 60);
    EXPECT_EQ(pixel(120, 60), k.colour);  // drawn in the frame it is eaten
  }
}

TEST_F(PreyTest, EatenPreyIsNotDrawnAgainAndRollsFromTheNextFrame) {
  put(kinds[0], 120, 60);
  g.mouth_x = 120, g.mouth_y = 60;
  prey_step(g);
  ASSERT_EQ(g.prey_a_present, 0);
  clear_screen();
  // The other kinds are skipped, so A's placement alone takes draws.
  g.prey_b_roll = g.prey_c_roll = g.prey_d_roll = 1;
  g.prey_a_odds = 1;  // a roll that always comes out 0
  prey_appearance_rolls(g);
  EXPECT_EQ(g.prey_a_roll, 0);
  prey_step(g);
  EXPECT_EQ(g.prey_a_present, 1);
  // An eaten prey that comes back gets a new place instead of its stored one.
  EXPECT_NE(std::make_pair(g.prey_a_x, g.prey_a_y), std::make_pair(120.0f, 60.0f));
  EXPECT_EQ(pixel(static_cast<int>(g.prey_a_x), static_cast<int>(g.prey_a_y)), 10);
  EXPECT_EQ(g.score, 150);
}

TEST_F(PreyTest, TwoPreyOnTheHeadPixelAreBothEatenAndTheLaterOneShows) {
  put(kinds[0], 120, 60);
  put(kinds[2], 120, 60);
  // B and D are away from the head and must stay present.
  put(kinds[1], 20, 30);
  put(kinds[3], 20, 31);
  g.mouth_x = 120, g.mouth_y = 60;
  prey_step(g);
  // 150 for A plus 600 for C; health is 650 less 10 for each of the two eaten.
  EXPECT_EQ(g.score, 750);
  EXPECT_EQ(g.health, 630);
  EXPECT_EQ(g.prey_a_present, 0);
  EXPECT_EQ(g.prey_c_present, 0);
  EXPECT_EQ(g.prey_b_present + g.prey_d_present, 2);
  EXPECT_EQ(pixel(120, 60), 7);  // C after A
}

}  // namespace
