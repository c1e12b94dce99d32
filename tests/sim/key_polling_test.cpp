// The frame loop's key polling in whole frames of the game: the keys that
// steer, the keys that are read and dropped, and what the next frame draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "platform/keyboard.h"
#include "platform/surface.h"
#include "tests/support/frame_fixture.h"
#include "tests/support/sim_fixture.h"

namespace {

struct PollCase {
  const char* name;
  std::vector<std::int32_t> keys;
  float direction, snake_x, snake_y;
  int mouth_x, mouth_y;  // where the next frame puts the head
};

class KeyPollingTest : public FrameTest {
 protected:
  void drain() {
    while (!read_key_string().empty()) {
    }
  }
};

TEST_F(KeyPollingTest, SteeringKeysMoveTheSnakeAndOthersAreDropped) {
  const PollCase cases[] = {
      {"three d", {'d', 'd', 'd'}, 1, 103, 50, 110, 50},
      {"w turns up around the rear end", {'w'}, 4, 100, 49, 100, 42},
      {"a reverses", {'a'}, 2, 99, 50, 92, 50},
      {"y moves up without turning", {'y'}, 1, 100, 49, 107, 49},
      {"x turns down", {'x'}, 3, 100, 51, 100, 58},
      {"capital, arrow and digit are dropped", {'W', 'D', key::up, '7'}, 1, 100, 50, 107, 50},
      {"sixteen j: fifteen wait, one is lost", std::vector<std::int32_t>(16, 'j'), 1, 115, 50, 122, 50},
  };
  for (const PollCase& c : cases) {
    SCOPED_TRACE(c.name);
    put_snake(100, 50, 1);
    drain();
    for (std::int32_t k : c.keys) {
      key_press(k);
      key_release(k);
    }
    frame();
    EXPECT_EQ(g.direction, c.direction);
    EXPECT_EQ(g.snake_x, c.snake_x);
    EXPECT_EQ(g.snake_y, c.snake_y);

    frame();
    EXPECT_EQ(g.mouth_x, c.mouth_x);
    EXPECT_EQ(g.mouth_y, c.mouth_y);
    // The body from the rear end to the head, the head drawn over its far end.
    const int rear_x = static_cast<int>(c.snake_x), rear_y = static_cast<int>(c.snake_y);
    PixelSet body = run_of(rear_x, rear_y, c.mouth_x, c.mouth_y);
    body.erase({c.mouth_x, c.mouth_y});
    EXPECT_EQ(pixels_of(2, 80, 30, 130, 70), body);
    EXPECT_EQ(pixels_of(4, 80, 30, 130, 70), (PixelSet{{c.mouth_x, c.mouth_y}}));
  }
}

TEST_F(KeyPollingTest, AKeyTypedWhileThePollingRunsIsReadInThatFrame) {
  frame();
  // The 6000 reads yield 6000 times, 1.5 ms of the simulated clock; a key
  // typed halfway is read by the same polling.
  const double start = sim.host().now_ms();
  sim.host().press_at(start + 0.75, 'd');
  key_polling(g);
  EXPECT_GT(sim.host().now_ms(), start + 0.75);
  EXPECT_EQ(g.snake_x, 101);
  EXPECT_EQ(read_key_string(), "");
}

TEST_F(KeyPollingTest, APausedGameStandsAndTheResumingKeyDoesNotSteer) {
  frame();
  const double start = sim.host().now_ms();
  sim.host().press_at(start + 100, key::pause);
  sim.host().press_at(start + 600, 'w');  // resumes only
  sim.host().press_at(start + 700, 'x');
  const int before = frames_run;
  while (sim.host().now_ms() < start + 1000 && !HasFatalFailure()) frame();
  const int frames = frames_run - before;
  EXPECT_EQ(g.direction, 3);
  EXPECT_EQ(g.snake_y, 51);
  // One second at 60 a second, less the half second paused.
  EXPECT_GE(frames, 28);
  EXPECT_LE(frames, 32);
}

}  // namespace
