// The source lines that the statement check sees through the prey rolls, the
// food pellets and the prey step, read back from the error boxes of a host
// that keeps an error waiting before every statement.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "game/game.h"
#include "platform/clock_random.h"
#include "platform/control.h"
#include "platform/host/sim_host.h"
#include "platform/runtime.h"
#include "platform/sound.h"
#include "platform/surface.h"

namespace {

// While tracing, the pause holds every statement check; its sleep raises an
// error, whose box gives the statement's line and pauses the next statement.
class TraceHost : public SimHost {
 public:
  using SimHost::SimHost;
  std::vector<int> lines;

  void start() {
    tracing_ = true;
    lines.clear();
    rt().control.pause_flag.store(1);
    rt().control.attention_flag.store(1);
  }
  void stop() {
    tracing_ = false;
    rt().control.pause_flag.store(0);
    rt().control.attention_flag.store(0);
  }
  void sleep_ms(int ms) override {
    if (!tracing_) return SimHost::sleep_ms(ms);
    rt().control.pause_flag.store(0);
    rt().control.current_error.store(5);
  }
  BoxAnswer message_box(const std::string& caption, const std::string& text, BoxButtons buttons) override {
    if (!tracing_) return SimHost::message_box(caption, text, buttons);
    unsigned line = 0;
    if (std::sscanf(text.c_str(), "Line: %u", &line) == 1) lines.push_back(static_cast<int>(line));
    rt().control.pause_flag.store(1);
    rt().control.attention_flag.store(1);
    return BoxAnswer::yes;
  }

 private:
  bool tracing_ = false;
};

class FieldLines : public ::testing::Test {
 protected:
  TraceHost host{36'000'000 - 1};
  Runtime runtime;
  GameVars g;
  FieldLines() {
    runtime.host = &host;
    install_runtime(&runtime);
    start_clock();
    init_sound_output();
    set_screen_mode(13);
    g.prey_a_points = 150, g.prey_b_points = 450, g.prey_c_points = 600, g.prey_d_points = 700;
    g.prey_a_odds = 200, g.prey_b_odds = 200, g.prey_c_odds = 400, g.prey_d_odds = 600;
    g.health = 650;
  }
  ~FieldLines() override {
    close_sound_output();
    install_runtime(nullptr);
  }
  void set_time_of_day(std::uint32_t ms) {
    runtime.clock_random.start_clock_ms = static_cast<std::int32_t>(host.elapsed_ms());
    runtime.clock_random.start_day_ms = ms;
  }
  std::vector<int> trace(void (*step)(GameVars&)) {
    host.start();
    step(g);
    host.stop();
    return host.lines;
  }
};

TEST_F(FieldLines, FoodPellets) {
  // Pellet 1 is absent and its first x is 0; pellet 3 lies under the head.
  set_time_of_day(3'398'681);
  runtime.clock_random.random_state = 0x41;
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
  runtime.clock_random.random_state = 0x00;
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
