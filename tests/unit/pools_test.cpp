#include <gtest/gtest.h>

#include <vector>

#include "game/game.h"
#include "tests/support/sim_fixture.h"

namespace {

class PoolsStep : public SimTest {
 protected:
  GameVars g;
};

struct Mouth {
  float x, y;
  bool in_pool;
};

// Each pool's four corners, and one pixel past each of its four edges.
std::vector<Mouth> mouths_around_the_pools() {
  const struct {
    float left, top;
  } pools[] = {{50, 50}, {100, 50}, {50, 100}, {100, 100}};
  std::vector<Mouth> out;
  for (const auto& p : pools) {
    const float right = p.left + 10, bottom = p.top + 7, mid_x = p.left + 5, mid_y = p.top + 3;
    out.insert(out.end(), {{p.left, p.top, true}, {right, p.top, true}, {p.left, bottom, true}, {right, bottom, true},
                           {p.left - 1, mid_y, false}, {right + 1, mid_y, false}, {mid_x, p.top - 1, false},
                           {mid_x, bottom + 1, false}});
  }
  out.insert(out.end(), {{80, 80, false}, {0, 0, false}});  // between the pools; the first frame's mouth
  return out;
}

TEST_F(PoolsStep, MouthInAnyPoolCountsAndElsewhereResetsTheCount) {
  for (const Mouth& c : mouths_around_the_pools()) {
    SCOPED_TRACE(testing::Message() << "mouth (" << c.x << ", " << c.y << ")");
    g.mouth_x = c.x;
    g.mouth_y = c.y;
    g.drink_counter = 7;
    g.water = 40;
    pools_step(g);
    EXPECT_EQ(g.drink_counter, c.in_pool ? 8 : 0);
    EXPECT_EQ(g.water, 40);
  }
}

TEST_F(PoolsStep, TheHundredAndFiftiethFrameDrinksInWhicheverPoolTheMouthIs) {
  // The count does not belong to a pool: 149 frames elsewhere, then this one.
  const struct {
    float mouth_x, mouth_y, count_before, water_before;
    float count_after, water_after;
  } cases[] = {
      {55, 55, 149, 40, 0, 50},
      {105, 105, 149, 500, 0, 510},  // no upper bound on water
      {55, 55, 148, 40, 149, 40},
      {0, 0, 149, 40, 0, 40},        // 149 frames then one outside: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count_before << " at (" << c.mouth_x << ", " << c.mouth_y << ")");
    g.mouth_x = c.mouth_x;
    g.mouth_y = c.mouth_y;
    g.drink_counter = c.count_before;
    g.water = c.water_before;
    pools_step(g);
    EXPECT_EQ(g.drink_counter, c.count_after);
    EXPECT_EQ(g.water, c.water_after);
  }
}

}  // namespace
