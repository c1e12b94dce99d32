/*
 * Checks when bulge_step starts the bulge. The fixture puts the mouth at (207,150) and every
 * stored prey position at (30,30), so the one pair a case moves alone decides the outcome. Each
 * table case clears the bulge, moves one prey's pair through member pointers, runs one step and
 * puts the pair back, so no case leaks into the next.
 */
#include <gtest/gtest.h>

#include "game/game.h"
#include "tests/support/sim_fixture.h"

namespace {

class BulgeStart : public SimTest {
 protected:
  GameVars g;
  BulgeStart() {
    g.direction = 1;
    g.snake_x = 200;
    g.snake_y = 150;
    g.mouth_x = 207;
    g.mouth_y = 150;
    float* positions[] = {&g.prey_a_x, &g.prey_a_y, &g.prey_b_x, &g.prey_b_y,
                          &g.prey_c_x, &g.prey_c_y, &g.prey_d_x, &g.prey_d_y};
    // 30 lies away from the mouth, so no unmoved prey can match it.
    for (float* p : positions) *p = 30;
  }
};

TEST_F(BulgeStart, StartsWhenTheMouthIsOnAnyStoredPreyPositionExactly) {
  const struct {
    const char* name;
    float GameVars::*x;
    float GameVars::*y;
    float prey_x, prey_y;
    bool starts;
  } cases[] = {
      {"prey A", &GameVars::prey_a_x, &GameVars::prey_a_y, 207, 150, true},
      {"prey B", &GameVars::prey_b_x, &GameVars::prey_b_y, 207, 150, true},
      {"prey C", &GameVars::prey_c_x, &GameVars::prey_c_y, 207, 150, true},
      {"prey D", &GameVars::prey_d_x, &GameVars::prey_d_y, 207, 150, true},
      {"same column only", &GameVars::prey_b_x, &GameVars::prey_b_y, 207, 151, false},
      {"same row only", &GameVars::prey_c_x, &GameVars::prey_c_y, 206, 150, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g.bulge_active = 0;
    g.bulge_frames = 0;
    const float keep_x = g.*c.x, keep_y = g.*c.y;
    g.*c.x = c.prey_x;
    g.*c.y = c.prey_y;
    bulge_step(g);
    EXPECT_EQ(g.bulge_active, c.starts ? 1 : 0);
    EXPECT_EQ(g.bulge_frames, c.starts ? 1 : 0);
    g.*c.x = keep_x;
    g.*c.y = keep_y;
  }
}

TEST_F(BulgeStart, AMouthAtTheCornerStartsItWhileAPreyWasNeverPlaced) {
  // Prey B goes to the corner (0,0), where the mouth is sent too; the other preys stay at 30.
  g.prey_b_x = g.prey_b_y = 0;
  g.mouth_x = g.mouth_y = 0;
  bulge_step(g);
  EXPECT_EQ(g.bulge_active, 1);
}

TEST_F(BulgeStart, AStartWhileTheBulgeIsOnDoesNotLengthenIt) {
  g.prey_a_x = 207;
  g.prey_a_y = 150;
  g.bulge_active = 1;
  g.bulge_frames = 3;
  // With the bulge on at frame 3, a matching step clears both fields to 0 instead of starting
  // again at 1.
  bulge_step(g);
  EXPECT_EQ(g.bulge_active, 0);
  EXPECT_EQ(g.bulge_frames, 0);
}

}  // namespace
