// A scripted player plays the whole game, all ten levels, to the end screen
// and the program's end. It looks at the game's variables as a player looks
// at the screen and steers with keys through the key buffer; it never sets
// a variable and types no code.
//
// The whole run writes down what each level hands on to the next (see
// hand_on_state.h), and each level is also played on its own from what the
// level before handed on, so that the levels can run side by side: the long
// sanitizer builds play every level that way, from the states of the
// normal build's whole run, and each must hand on exactly what the whole
// run did.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/runtime.h"
#include "tests/sim/game_script.h"
#include "tests/sim/hand_on_state.h"
#include "tests/support/sim_fixture.h"

namespace {

using namespace game_script;

struct Point {
  float x, y;
};

struct Item {
  const float& present;
  const float& x;
  const float& y;
  float points;  // 0 for a pellet
};

struct Completed {
  int level;
  float health, water;  // with the level's bonus
  long frames;
};

// The player keeps the snake heading right and moves it with the keys that
// do not turn it, so its head is always 7 pixels right of its rear end. It
// eats prey for the score, pellets when its health runs low, drinks when
// thirsty, and waits with its head in a pool. Before the prey that would
// complete a level it lets hunger bring health down to 1500, so that the
// bonus keeps it at 2000 or less.
class Player {
 public:
  static constexpr int keys_per_frame = 3;

  // Watches the statement checks from the level-complete answer on, to see
  // the last statement before the next level starts; `on_hand_on` runs there.
  Player(SimHost& host, GameVars& g) : host_(host), g_(g) {
    host_.set_statement_hook([this](std::int32_t line) { statement_checked(line); });
  }

  std::vector<Completed> completed;
  std::vector<std::string> troubles;
  bool end_screen_seen = false;
  long frames = 0;
  std::function<void()> on_hand_on;

  // Plays from the start: a step every millisecond.
  void start() { schedule(0); }

  // The game's state and the player's own, as the level hands them on.
  HandOn hand_on() const {
    HandOn h = capture_run(host_, g_);
    h.put("player.frames", frames);
    h.put("player.last_mark", last_mark_);
    h.put("player.drinking", drinking_);
    h.put("player.answered_level", answered_level_);
    h.put("player.title_level", title_level_);
    h.put("player.next_title_key", next_title_key_);
    h.put("player.frames_at_level_start", frames_at_level_start_);
    h.put("player.last_step_ns", last_step_ns_);
    h.put("player.end_screen_seen", end_screen_seen);
    h.put("player.completed_count", completed.size());
    if (!completed.empty()) {
      const Completed& c = completed.back();
      h.put("player.completed_level", c.level);
      h.put("player.completed_health", c.health);
      h.put("player.completed_water", c.water);
      h.put("player.completed_frames", c.frames);
    }
    return h;
  }

  // Rebuilds the game and the player as a level handed them on, into a fresh
  // runtime, and plays on from the next step the player had due.
  bool resume(const HandOn& h) {
    start_up(g_);
    bool ok = restore_run(h, host_, g_);
    ok &= h.get("player.frames", frames);
    ok &= h.get("player.last_mark", last_mark_);
    ok &= h.get("player.drinking", drinking_);
    ok &= h.get("player.answered_level", answered_level_);
    ok &= h.get("player.title_level", title_level_);
    ok &= h.get("player.next_title_key", next_title_key_);
    ok &= h.get("player.frames_at_level_start", frames_at_level_start_);
    ok &= h.get("player.last_step_ns", last_step_ns_);
    ok &= h.get("player.end_screen_seen", end_screen_seen);
    std::size_t count = 0;
    ok &= h.get("player.completed_count", count);
    completed.assign(count, Completed{});
    if (count > 0) {
      Completed& c = completed.back();
      ok &= h.get("player.completed_level", c.level);
      ok &= h.get("player.completed_health", c.health);
      ok &= h.get("player.completed_water", c.water);
      ok &= h.get("player.completed_frames", c.frames);
    }
    // The next step falls due as the step before it set it.
    schedule(static_cast<double>(last_step_ns_) / 1e6 + 1);
    return ok;
  }

 private:
  void schedule(double from_ms) {
    each_ms(host_, from_ms, [this] {
      pace_yields(host_);
      return step();
    });
  }

  // The answer's statements, then the level-complete screen's last one.
  static constexpr int last_line_of_a_level = 702;
  void statement_checked(std::int32_t line) {
    if (!watching_statements_) return;
    if (line == last_line_of_a_level) {
      watching_statements_ = false;
      if (on_hand_on) on_hand_on();
      return;
    }
    rt().control.attention_flag.store(1, std::memory_order_release);
  }

  bool step() {
    last_step_ns_ = host_.clock().now_ns;
    if (in_play()) {
      play();
      return true;
    }
    if (g_.level >= 10 && g_.score >= g_.points_needed) return finish();
    if (g_.level >= 1 && (g_.health <= 0 || g_.water == 0)) {
      troubles.push_back("the snake died at level " + std::to_string(static_cast<int>(g_.level)));
      tap('\r');
      return false;
    }
    if (g_.level >= 1 && g_.score >= g_.points_needed && answered_level_ != g_.level) {
      // The level-complete prompt, or about to be: the key waits for it.
      completed.push_back({static_cast<int>(g_.level), g_.health, g_.water, frames - frames_at_level_start_});
      answered_level_ = g_.level;
      tap('\r');
      watching_statements_ = true;
      rt().control.attention_flag.store(1, std::memory_order_release);
    } else if (g_.score == 0 && host_.now_ms() >= next_title_key_) {
      // The title screen, or a level title: they wait for a key pressed
      // while they wait, one that steers nothing.
      if (title_level_ != g_.level) frames_at_level_start_ = frames;
      title_level_ = g_.level;
      next_title_key_ = host_.now_ms() + 500;
      tap('q');
    }
    return true;
  }

  bool finish() {
    if (!end_screen_seen) {
      end_screen_seen = true;
      completed.push_back({static_cast<int>(g_.level), g_.health, g_.water, frames - frames_at_level_start_});
      const double t = host_.now_ms();
      host_.press_at(t + 200, 'k');    // ends the loop
      host_.press_at(t + 400, '\r');   // the last prompt
      host_.press_at(t + 600, 'k');    // the end statement
    }
    return true;
  }

  void play() {
    const float frame_mark[2] = {g_.hunger_timer, g_.thirst_timer};
    if (frame_mark[0] == last_mark_[0] && frame_mark[1] == last_mark_[1]) return;
    if (keys_waiting()) return;  // this frame's keys not read yet
    last_mark_[0] = frame_mark[0], last_mark_[1] = frame_mark[1];
    ++frames;
    if (g_.direction != 1) troubles.push_back("the snake turned");

    if (g_.water < 40) drinking_ = true;
    if (g_.water >= 150) drinking_ = false;
    const Point mouth{g_.snake_x + 7, g_.snake_y};
    Point target = nearest_pool_pixel(mouth);
    if (!drinking_) {
      if (g_.health < 600) {
        if (const Item* p = nearest(mouth, pellets(), false)) target = {p->x, p->y};
      } else if (const Item* p = nearest(mouth, prey(), true)) {
        target = {p->x, p->y};
      }
    }
    steer(mouth, target);
  }

  std::vector<Item> pellets() const {
    return {{g_.pellet_1_present, g_.pellet_1_x, g_.pellet_1_y, 0},
            {g_.pellet_2_present, g_.pellet_2_x, g_.pellet_2_y, 0},
            {g_.pellet_3_present, g_.pellet_3_x, g_.pellet_3_y, 0},
            {g_.pellet_4_present, g_.pellet_4_x, g_.pellet_4_y, 0},
            {g_.pellet_5_present, g_.pellet_5_x, g_.pellet_5_y, 0}};
  }
  std::vector<Item> prey() const {
    return {{g_.prey_a_present, g_.prey_a_x, g_.prey_a_y, g_.prey_a_points},
            {g_.prey_b_present, g_.prey_b_x, g_.prey_b_y, g_.prey_b_points},
            {g_.prey_c_present, g_.prey_c_x, g_.prey_c_y, g_.prey_c_points},
            {g_.prey_d_present, g_.prey_d_x, g_.prey_d_y, g_.prey_d_points}};
  }

  // Eating it now would end the level with a bonus above the limit.
  bool overfeeds(const Item& prey) const {
    return g_.score + prey.points >= g_.points_needed && g_.health - 10 + 500 > 2000;
  }

  const Item* nearest(Point from, const std::vector<Item>& items, bool is_prey) {
    chosen_.clear();
    for (const Item& item : items)
      if (item.present == 1 && !(is_prey && overfeeds(item))) chosen_.push_back(item);
    const Item* best = nullptr;
    float best_distance = 0;
    for (const Item& item : chosen_) {
      const float d = std::fabs(item.x - from.x) + std::fabs(item.y - from.y);
      if (!best || d < best_distance) best = &item, best_distance = d;
    }
    return best;
  }

  static Point nearest_pool_pixel(Point from) {
    static constexpr float lefts[] = {50, 100}, tops[] = {50, 100};
    Point best{};
    float best_distance = -1;
    for (float left : lefts)
      for (float top : tops) {
        const Point p{std::fmin(std::fmax(from.x, left + 1), left + 9), std::fmin(std::fmax(from.y, top + 1), top + 6)};
        const float d = std::fabs(p.x - from.x) + std::fabs(p.y - from.y);
        if (best_distance < 0 || d < best_distance) best = p, best_distance = d;
      }
    return best;
  }

  // Would the head, resting here at the next snake step, eat what it must not?
  bool unwanted_at(Point p) const {
    for (const Item& pellet : pellets())
      if (pellet.present == 1 && pellet.x == p.x && pellet.y == p.y && g_.health > 1200) return true;
    for (const Item& prey : prey())
      if (prey.present == 1 && prey.x == p.x && prey.y == p.y && overfeeds(prey)) return true;
    return false;
  }

  void steer(Point mouth, Point target) {
    std::string keys;
    Point p = mouth;
    std::size_t safe_keys = 0;
    for (int k = 0; k < keys_per_frame; ++k) {
      const float dx = target.x - p.x, dy = target.y - p.y;
      if (dx == 0 && dy == 0) break;
      if (std::fabs(dx) >= std::fabs(dy)) {
        keys += dx > 0 ? 'j' : 'g';
        p.x += dx > 0 ? 1 : -1;
      } else {
        keys += dy > 0 ? 'n' : 'y';
        p.y += dy > 0 ? 1 : -1;
      }
      if (!unwanted_at(p)) safe_keys = keys.size();
    }
    tap_all(keys.substr(0, safe_keys));
  }

  SimHost& host_;
  GameVars& g_;
  std::vector<Item> chosen_;
  float last_mark_[2] = {-1, -1};
  bool drinking_ = false;
  float answered_level_ = -1;
  float title_level_ = -1;
  double next_title_key_ = 500;
  long frames_at_level_start_ = 0;
  std::int64_t last_step_ns_ = 0;
  bool watching_statements_ = false;
};

// Where the whole run writes what each level hands on, and the level tests
// read it: ctest names the file (a sanitizer build reads the normal
// build's); by hand, the build folder's.
std::string hand_on_file() {
  const char* path = std::getenv("TW_PLAY_THROUGH_STATES");
  return path && *path ? path : TW_BINARY_DIR "/play_through_states.txt";
}

// After level 10 the player's end: the process's exit code with the rest.
HandOn end_of_run(const Player& player, int code) {
  HandOn h = player.hand_on();
  h.put("run.exit_code", code);
  return h;
}

// Thrown where a level test's level has handed on.
struct LevelHandedOn {};

TEST(PlayThrough, ScriptedPlayerPlaysAllTenLevelsToTheEnd) {
  SimRuntime sim;
  GameVars g;
  Player player(sim.host(), g);
  std::map<int, HandOn> handed_on;
  player.on_hand_on = [&] { handed_on[static_cast<int>(g.level)] = player.hand_on(); };
  player.start();
  sim.host().set_time_limit_ms(4 * 3600e3);
  int code = -2;
  try {
    code = sim.run([&] { game_main(g); });
  } catch (const SimTimeout&) {
    ADD_FAILURE() << "still at level " << g.level << " when the time ran out";
  }
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(player.end_screen_seen);
  EXPECT_EQ(player.troubles, std::vector<std::string>{});
  ASSERT_EQ(player.completed.size(), 10u);
  for (int n = 1; n <= 10; ++n) {
    const Completed& c = player.completed[n - 1];
    EXPECT_EQ(c.level, n);
    std::printf("level %2d: %6ld frames, health %5.0f, water %4.0f\n", c.level, c.frames, c.health, c.water);
  }
  std::printf("%ld frames of play, %.0f s of simulated time\n", player.frames, sim.host().now_ms() / 1000);
  handed_on[10] = end_of_run(player, code);
  save_hand_ons(hand_on_file(), handed_on);
}

// Level n played alone: from the start for level 1, else from what level
// n - 1 handed on in the whole run; it must hand on what level n did there
// (for level 10, end the program as the whole run did).
class PlayThroughLevel : public ::testing::TestWithParam<int> {};

TEST_P(PlayThroughLevel, PlaysFromWhatTheLevelBeforeHandedOnAndHandsOnTheSame) {
  const int level = GetParam();
  const std::map<int, HandOn> recorded = load_hand_ons(hand_on_file());
  ASSERT_TRUE(recorded.count(level) && (level == 1 || recorded.count(level - 1)))
      << hand_on_file() << " lacks level " << level << " or the one before; the whole run "
      << "(PlayThrough.ScriptedPlayerPlaysAllTenLevelsToTheEnd) writes it";
  SimRuntime sim;
  GameVars g;
  Player player(sim.host(), g);
  HandOn got;
  player.on_hand_on = [&] {
    got = player.hand_on();
    throw LevelHandedOn{};
  };
  if (level == 1)
    player.start();
  else
    ASSERT_TRUE(player.resume(recorded.at(level - 1))) << "a field is missing in " << hand_on_file();
  sim.host().set_time_limit_ms(4 * 3600e3);
  int code = -2;
  try {
    code = sim.run([&] {
      if (level == 1) game_main(g);
      play_levels(g);
    });
    got = end_of_run(player, code);
  } catch (const LevelHandedOn&) {
  } catch (const SimTimeout&) {
    ADD_FAILURE() << "still at level " << g.level << " when the time ran out";
  }
  EXPECT_EQ(player.troubles, std::vector<std::string>{});
  EXPECT_EQ(differing_fields(got, recorded.at(level)), "") << "level " << level << " handed on otherwise";
  if (!player.completed.empty()) {
    const Completed& c = player.completed.back();
    std::printf("level %2d: %6ld frames, health %5.0f, water %4.0f\n", c.level, c.frames, c.health, c.water);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, PlayThroughLevel, ::testing::Range(1, 11),
                         [](const ::testing::TestParamInfo<int>& info) { return "level_" + std::to_string(info.param); });

}  // namespace
