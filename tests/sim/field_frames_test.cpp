// Whole frames of level 1 on the simulated host: the food pellets and the
// prey placed, drawn and eaten in the frame's order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "game/game.h"
#include "platform/sound.h"
#include "platform/surface.h"
#include "tests/support/page_text.h"
#include "tests/support/sim_fixture.h"

namespace {

// Pointers to the GameVars fields of one pellet or prey, so each test can place, move and check
// any item through the same code.
struct Item {
  const char* name;
  float GameVars::*present;
  float GameVars::*x;
  float GameVars::*y;
  float GameVars::*roll;  // null for a pellet
};

constexpr Item pellets[] = {
    {"pellet 1", &GameVars::pellet_1_present, &GameVars::pellet_1_x, &GameVars::pellet_1_y, nullptr},
    {"pellet 2", &GameVars::pellet_2_present, &GameVars::pellet_2_x, &GameVars::pellet_2_y, nullptr},
    {"pellet 3", &GameVars::pellet_3_present, &GameVars::pellet_3_x, &GameVars::pellet_3_y, nullptr},
    {"pellet 4", &GameVars::pellet_4_present, &GameVars::pellet_4_x, &GameVars::pellet_4_y, nullptr},
    {"pellet 5", &GameVars::pellet_5_present, &GameVars::pellet_5_x, &GameVars::pellet_5_y, nullptr},
};
constexpr Item prey[] = {
    {"prey A", &GameVars::prey_a_present, &GameVars::prey_a_x, &GameVars::prey_a_y, &GameVars::prey_a_roll},
    {"prey B", &GameVars::prey_b_present, &GameVars::prey_b_x, &GameVars::prey_b_y, &GameVars::prey_b_roll},
    {"prey C", &GameVars::prey_c_present, &GameVars::prey_c_x, &GameVars::prey_c_y, &GameVars::prey_c_roll},
    {"prey D", &GameVars::prey_d_present, &GameVars::prey_d_x, &GameVars::prey_d_y, &GameVars::prey_d_roll},
};

// The colours of prey A to D in the order of prey[], as read at each prey's pixel: B shows 11 and
// D 15.
constexpr int prey_colours[] = {10, 11, 7, 15};

class FieldFrames : public ::testing::Test {
 protected:
  SimRuntime sim;
  GameVars g;
  FieldFrames() {
    init_sound_output();
    start_up(g);
    // A 'q' 10 ms ahead is pressed while level_start shows the title, so the constructor returns
    // with the level ready to play.
    sim.host().press_at(sim.host().now_ms() + 10, 'q');  // ends the level title at once
    level_start(g);
  }
  ~FieldFrames() override { close_sound_output(); }
  // The page is 320 pixels wide and indexed row by row.
  int pixel(int x, int y) { return sim.page().pixels[y * 320 + x]; }
  // Float positions are truncated to the pixel they fall in.
  int pixel_at(const Item& item) { return pixel(static_cast<int>(g.*item.x), static_cast<int>(g.*item.y)); }
  void put(const Item& item, float x, float y) {
    g.*item.present = 1, g.*item.x = x, g.*item.y = y;
    // Pellets have no roll; a prey's roll is zeroed with each placement.
    if (item.roll) g.*item.roll = 0;
  }
  // The snake heading right with its head on (x, y).
  void head_on(float x, float y) { g.direction = 1, g.snake_x = x - 7, g.snake_y = y; }
  // Every item placed away from the head, so that only those a test puts
  // there can be eaten.
  void keep_items_away() {
    // Every item is present, so the frame places none of them anew, and all sit at row 90, away
    // from the head.
    for (const Item& p : pellets) put(p, 200, 90);
    for (const Item& p : prey) put(p, 210, 90);
  }
};

TEST_F(FieldFrames, FirstFramePlacesThePelletsAndTheWindowShowsThemInColourSix) {
  ASSERT_EQ(run_frame(g), FrameExit::next_frame);
  // A set, because two pellets may be placed on the same spot.
  std::set<std::pair<int, int>> places;
  for (const Item& p : pellets) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(g.*p.present, 1);
    EXPECT_GE(g.*p.x, 1);
    EXPECT_LE(g.*p.x, 249);
    EXPECT_GE(g.*p.y, 25);
    EXPECT_LE(g.*p.y, 99);
    places.insert({static_cast<int>(g.*p.x), static_cast<int>(g.*p.y)});
  }
  for (auto [x, y] : places) EXPECT_EQ(pixel(x, y), 6) << x << "," << y;

  // The next frame presents this one's page.
  ASSERT_EQ(run_frame(g), FrameExit::next_frame);
  // The shown picture is RGB, so it is turned back into colour indices using only the colours
  // listed.
  const PageBytes shown = page_from_rgb(sim.host().shown_frame(), {6, 120, 2, 4, 0, 15});
  for (auto [x, y] : places) EXPECT_EQ(shown[y * 320 + x], 6) << x << "," << y;
}

// Each pellet adds 25 health and each prey takes 10, from 650: two pellets give 700, and five
// pellets with four prey give 650 + 125 - 40 = 735.
TEST_F(FieldFrames, ItemsUnderTheHeadAreAllEatenInTheFramesOrder) {
  // Prey B is worth 450 and D 700, which leaves 150 for A and 600 for C in the 850 and 1900
  // totals.
  struct Case {
    const char* name;
    std::vector<const Item*> under_head;
    float health, score;
    int colour_shown;
  } cases[] = {
      {"two pellets", {&pellets[1], &pellets[3]}, 700, 0, 6},
      {"pellet, then prey B over it", {&pellets[0], &prey[1]}, 665, 450, 11},
      {"prey A, then prey D over it", {&prey[0], &prey[3]}, 630, 850, 15},
      {"every item", {&pellets[0], &pellets[1], &pellets[2], &pellets[3], &pellets[4], &prey[0], &prey[1], &prey[2],
                      &prey[3]}, 735, 1900, 15},
  };
  // Each case starts from the same state, copied once after level_start.
  const GameVars start = g;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g = start;
    keep_items_away();
    head_on(120, 60);
    // Items placed later lie over earlier ones on (120, 60).
    for (const Item* item : c.under_head) put(*item, 120, 60);
    ASSERT_EQ(run_frame(g), FrameExit::next_frame);
    EXPECT_EQ(g.health, c.health);
    EXPECT_EQ(g.score, c.score);
    for (const Item* item : c.under_head) EXPECT_EQ(g.*item->present, 0) << item->name;
    // The spot still shows the colour of the last item placed, though every item is gone by the
    // frame's end: the frame draws the items before it eats them.
    EXPECT_EQ(pixel(120, 60), c.colour_shown);
  }
}

TEST_F(FieldFrames, DroppingHidesAnItemThatCanStillBeEaten) {
  for (const Item* item : {&pellets[2], &prey[3]}) {
    SCOPED_TRACE(item->name);
    keep_items_away();
    put(*item, 150, 70);
    g.dropping_x = 150, g.dropping_y = 70;
    head_on(120, 60);
    // Read per item, because the loop does not reset g and the second item starts from the first
    // one's totals.
    const float health = g.health, score = g.score;
    ASSERT_EQ(run_frame(g), FrameExit::next_frame);
    EXPECT_EQ(pixel(150, 70), 0);
    EXPECT_EQ(g.*item->present, 1);

    // The same frame number of the field, now with the mouth on the hidden item.
    head_on(150, 70);
    ASSERT_EQ(run_frame(g), FrameExit::next_frame);
    EXPECT_EQ(pixel(150, 70), 0);
    EXPECT_EQ(g.*item->present, 0);
    // A pellet adds 25 health and no score; prey D takes 10 health and adds 700.
    EXPECT_EQ(g.health - health, item->roll ? -10 : 25);
    EXPECT_EQ(g.score - score, item->roll ? 700 : 0);
  }
}

TEST_F(FieldFrames, HeadMovedOverAnItemBetweenFramesDoesNotEatIt) {
  keep_items_away();
  // head_on(107, 50) puts the snake at x 100, and the three moves take it to 103 and the mouth
  // from 107 to 110, passing over 109 between frames.
  put(prey[0], 109, 50);  // passed by three "d" moves from (100, 50)
  head_on(107, 50);
  // Three 'd' keys 1 ms ahead, a millisecond apart, all read within the first frame.
  sim.host().type_at(sim.host().now_ms() + 1, "ddd", 0.001);
  ASSERT_EQ(run_frame(g), FrameExit::next_frame);
  ASSERT_EQ(g.snake_x, 103);
  ASSERT_EQ(run_frame(g), FrameExit::next_frame);
  // Eating is tested only at the mouth's place in each frame, 107 and then 110, never at 108 or
  // 109.
  EXPECT_EQ(g.mouth_x, 110);
  EXPECT_EQ(g.prey_a_present, 1);
  EXPECT_EQ(g.score, 0);
}

// Prey D takes 10 health: a frame ending at 0 or below is game over, one ending at 1 goes on, and
// one whose 700 points bring 4300 to level 1's target completes the level even at health 0.
TEST_F(FieldFrames, PreyEatenAtLowHealthEndsTheFrameUnlessTheLevelIsComplete) {
  struct Case {
    const char* name;
    float health, score;
    FrameExit exit;
  } cases[] = {
      {"health 10 to 0", 10, 0, FrameExit::game_over},
      {"health 5 to -5", 5, 0, FrameExit::game_over},
      {"health 11 to 1", 11, 0, FrameExit::next_frame},
      {"the same prey completes the level", 10, 4300, FrameExit::level_complete},
  };
  const GameVars start = g;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g = start;
    keep_items_away();
    head_on(120, 60);
    put(prey[3], 120, 60);
    g.health = c.health, g.score = c.score;
    EXPECT_EQ(run_frame(g), c.exit);
    EXPECT_EQ(g.health, c.health - 10);
  }
}

// Sounds played by name: closed at once, playing to their end.
int gulps_playing() {
  // Sound slots are counted from 1 through row_count.
  int n = 0;
  for (std::int32_t h = 1; h <= rt().sound.row_count(); ++h) {
    const SoundSlot& s = rt().sound.row(h);
    if (s.in_use && s.closed && s.close_state.load() == 1) ++n;
  }
  return n;
}

// Each item eaten plays "gulp.ogg" once, from the game's working folder;
// without the file the eating goes on, silently.
TEST(FieldGulps, EveryItemEatenPlaysItsOwnGulp) {
  // The working folder is changed per case and put back at the end.
  const std::filesystem::path before = std::filesystem::current_path();
  // mkdtemp replaces the X's with a new empty folder, the case without sound files.
  char empty_template[] = "/tmp/tw-no-sounds-XXXXXX";
  ASSERT_NE(mkdtemp(empty_template), nullptr);
  struct Case {
    const char* name;
    std::string folder;
    int gulps;
  } cases[] = {
      {"beside the sound files", TW_BINARY_DIR, 3},
      {"no sound files", empty_template, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::current_path(c.folder);
    SimRuntime sim;
    init_sound_output();
    GameVars g;
    start_up(g);
    sim.host().press_at(sim.host().now_ms() + 10, 'q');
    level_start(g);
    g.direction = 1, g.snake_x = 113, g.snake_y = 60;
    // Present items are not placed again by the frame, so only the three put under the mouth can
    // be eaten.
    for (float GameVars::*p : {&GameVars::pellet_1_present, &GameVars::pellet_2_present, &GameVars::pellet_3_present,
                               &GameVars::pellet_4_present, &GameVars::pellet_5_present})
      g.*p = 1;  // at (0, 0), off the field
    // Snake x 113 heading right puts the mouth on (120, 60), where two pellets and prey B lie: 650
    // + 50 - 10 = 690 health and 450 score.
    g.pellet_2_x = 120, g.pellet_2_y = 60;
    g.pellet_4_x = 120, g.pellet_4_y = 60;
    g.prey_b_present = 1, g.prey_b_x = 120, g.prey_b_y = 60;
    g.prey_a_present = g.prey_c_present = g.prey_d_present = 1;
    // Only the gulps started during this frame are counted, not ones left from earlier.
    const int playing_before = gulps_playing();
    ASSERT_EQ(run_frame(g), FrameExit::next_frame);
    EXPECT_EQ(gulps_playing() - playing_before, c.gulps);
    EXPECT_EQ(g.health, 690);
    EXPECT_EQ(g.score, 450);
    // Each case builds and closes its own sound output and SimRuntime.
    close_sound_output();
  }
  std::filesystem::current_path(before);
  std::filesystem::remove(empty_template);
}

// Every item taken away before each frame, and every roll made to come out
// 0, so that each frame places all nine at the clock of that frame.
TEST_F(FieldFrames, PlacementsOfManyFramesStayInsideTheField) {
  // Odds of 1 make every prey roll come out 0, so each prey is placed whenever it is absent.
  g.prey_a_odds = g.prey_b_odds = g.prey_c_odds = g.prey_d_odds = 1;
  // A target that is never reached, so no frame completes the level.
  g.points_needed = 1e9f;
  head_on(300, 190);  // out of the field: nothing placed is eaten
  std::set<std::pair<float, float>> places;
  for (int frame = 0; frame < 2000; ++frame) {
    // Clearing presence forces all nine items to be placed in every frame.
    for (const Item& p : pellets) g.*p.present = 0;
    for (const Item& p : prey) g.*p.present = 0;
    // Health and water are put back each frame, so every one of the 2000 frames starts from the
    // same levels.
    g.health = 650, g.water = 100;
    ASSERT_EQ(run_frame(g), FrameExit::next_frame);
    for (const Item* list : {pellets, prey}) {
      // Five pellets, four prey.
      for (int k = 0; k < (list == pellets ? 5 : 4); ++k) {
        const Item& p = list[k];
        ASSERT_EQ(g.*p.present, 1) << p.name << " frame " << frame;
        ASSERT_TRUE(g.*p.x >= 1 && g.*p.x <= 249 && g.*p.y >= 25 && g.*p.y <= 99)
            << p.name << " frame " << frame << ": " << g.*p.x << "," << g.*p.y;
        places.insert({g.*p.x, g.*p.y});
      }
    }
  }
  // The clock moves on every three or four frames, so the places vary.
  EXPECT_GT(places.size(), 2000u);
}

// Odds of 200 to 600 frames: each kind shows up within a minute of play, and
// stays, in its colour, while the head is away.
TEST_F(FieldFrames, EachPreyShowsUpWithinAMinuteAtLevelOnesOdds) {
  // Head out of the field, so prey shown are never eaten and stay present once placed.
  head_on(300, 190);
  int first_frame[4] = {-1, -1, -1, -1};
  for (int frame = 1; frame <= 3600; ++frame) {
    ASSERT_EQ(run_frame(g), FrameExit::next_frame);
    for (int k = 0; k < 4; ++k) {
      if (g.*prey[k].present != 1) continue;
      if (first_frame[k] < 0) first_frame[k] = frame;
      // Checked on every frame a prey is present, not just the first.
      EXPECT_EQ(pixel_at(prey[k]), prey_colours[k]) << prey[k].name << " frame " << frame;
    }
  }
  // The frames of the first appearances are recorded with the test result.
  RecordProperty("first_frames_a_b_c_d", ::testing::PrintToString(std::vector<int>(first_frame, first_frame + 4)));
  for (int k = 0; k < 4; ++k) EXPECT_GT(first_frame[k], 0) << prey[k].name;
}

}  // namespace
