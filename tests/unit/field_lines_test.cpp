// The source lines that the statement check sees through the prey rolls, the
// food pellets and the prey step, with the attention flag raised again after
// every check so that every statement is seen.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/game.h"
#include "platform/clock_random.h"
#include "platform/runtime.h"
#include "platform/sound.h"
#include "tests/support/sim_fixture.h"

namespace {

class FieldLines : public SimTest {
 protected:
  GameVars g;
  FieldLines() {
    init_sound_output();
    g.prey_a_points = 150, g.prey_b_points = 450, g.prey_c_points = 600, g.prey_d_points = 700;
    g.prey_a_odds = 200, g.prey_b_odds = 200, g.prey_c_odds = 400, g.prey_d_odds = 600;
    g.health = 650;
  }
  ~FieldLines() override { close_sound_output(); }
  ClockRandom& clock() { return sim.runtime().clock_random; }
  void set_time_of_day(std::uint32_t ms) {
    clock().start_clock_ms = static_cast<std::int32_t>(sim.host().elapsed_ms());
    clock().start_day_ms = ms;
  }
  std::vector<int> trace(void (*step)(GameVars&)) {
    return sim.trace_statements([&] { step(g); });
  }
};

TEST_F(FieldLines, FoodPellets) {
  // Pellet 1 is absent and its first x is 0; pellet 3 lies under the head.
  set_time_of_day(3'398'681);
  clock().random_state = 0x41;
  g.pellet_2_present = g.pellet_3_present = g.pellet_4_present = g.pellet_5_present = 1;
  g.pellet_2_x = g.pellet_4_x = g.pellet_5_x = 30, g.pellet_2_y = g.pellet_4_y = g.pellet_5_y = 30;
  g.pellet_3_x = 120, g.pellet_3_y = 60;
  g.mouth_x = 120, g.mouth_y = 60;
  const std::vector<int> want = {
      457, 459, 460, 462,                 // x of 0: start again
      457, 459, 460, 461, 463, 465,       // placed
      466, 467,                           // drawn, not under the head
      473, 474, 482, 483,                 // pellet 2 keeps its place
      489, 490, 498, 499, 500, 501, 502, 503,  // pellet 3 eaten
      505, 506, 514, 515,
      521, 522, 530, 531,
  };
  EXPECT_EQ(trace(food_pellet_step), want);
  EXPECT_EQ(g.health, 675);
}

TEST_F(FieldLines, PreyAppearanceRolls) {
  g.prey_b_present = 1;
  const std::vector<int> want = {439, 440, 441, 442, 445, 447, 448, 449, 451, 452, 453};
  EXPECT_EQ(trace(prey_appearance_rolls), want);
}

TEST_F(FieldLines, PreyStep) {
  // A and D have rolled not 0; B is eaten; C is placed, its first y below 25.
  set_time_of_day(36'000'110);
  clock().random_state = 0x00;
  g.prey_a_roll = 5, g.prey_d_roll = 9;
  g.prey_b_present = 1, g.prey_b_x = 120, g.prey_b_y = 60;
  g.mouth_x = 120, g.mouth_y = 60;
  const std::vector<int> want = {
      538,                                // A skipped
      560, 561, 569, 570, 571, 572, 573, 574, 575,
      581, 583, 584, 586, 587, 588,       // y below 25: start again
      581, 583, 584, 586, 587, 589, 590, 591,
      601,                                // D skipped
  };
  EXPECT_EQ(trace(prey_step), want);
  EXPECT_EQ(g.score, 450);
  EXPECT_EQ(g.prey_c_x, 249);
  EXPECT_EQ(g.prey_c_y, 39);
}

}  // namespace
