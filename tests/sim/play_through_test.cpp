// A scripted player plays the whole game, all ten levels, to the end screen
// and the program's end. It looks at the game's variables as a player looks
// at the screen and steers with keys through the key buffer; it never sets
// a variable and types no code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/runtime.h"
#include "tests/sim/game_script.h"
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

  Player(SimHost& host, GameVars& g) : host_(host), g_(g) {}

  std::vector<Completed> completed;
  std::vector<std::string> troubles;
  bool end_screen_seen = false;
  long frames = 0;

  bool step() {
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

 private:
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
};

TEST(PlayThrough, ScriptedPlayerPlaysAllTenLevelsToTheEnd) {
  SimRuntime sim;
  GameVars g;
  Player player(sim.host(), g);
  each_ms(sim.host(), 0, [&] {
    pace_yields(sim.host());
    return player.step();
  });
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
}

}  // namespace
