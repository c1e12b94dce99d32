/*
 * Checks the title screen, the level-start title card and the level table on the simulated host.
 * Key presses and pictures are scheduled at set simulated times, the game routines run, and the
 * results are compared with pages painted from the font. Most tests call start_up, title_screen
 * and level_start in turn; the last one runs game_main until the host's time limit stops it. Keys
 * pressed under a screen stay queued, in press order, for read_key_string afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "platform/keyboard.h"
#include "platform/surface.h"
#include "tests/support/page_text.h"
#include "tests/support/sim_fixture.h"

namespace {

class TitleAndLevels : public ::testing::Test {
 protected:
  SimRuntime sim;
  GameVars g;
  double now() { return sim.host().now_ms(); }
  // Only colours 0, 15 and 120 are recognised; any other pixel becomes page_from_rgb's unknown
  // value.
  PageBytes shown() { return page_from_rgb(sim.host().shown_frame(), {0, 15, 120}); }
  // Takes a picture of what the window shows at time t.
  void picture_at(double t, PageBytes& out) {
    // The callback fires when simulated time reaches t, so the picture shows the screen while a
    // routine is still waiting.
    sim.host().at_ms(t, [this, &out] { out = shown(); });
  }
};

// The title as it should look: a black page with white text at rows 1, 2 and 6, each from column
// 1.
PageBytes title_page() {
  PageBytes want;
  want.fill(0);
  paint_text(want, 1, 1, "TRUMBLEWICK", 15, 0);
  paint_text(want, 2, 1, "DON'T GET SNAKE HEALTH OVER 2000!!", 15, 0);
  paint_text(want, 6, 1, "PRESS ANY KEY TO START GAME", 15, 0);
  return want;
}

TEST_F(TitleAndLevels, TitleIsShownUntilAKeyAndTheKeyStaysForTheGame) {
  start_up(g);
  PageBytes seen;
  picture_at(1500, seen);
  sim.host().press_at(2000, 'q');
  title_screen(g);
  EXPECT_GE(now(), 2000);  // ended by the key, within one 9 ms slice
  EXPECT_LT(now(), 2010);
  EXPECT_EQ(first_difference(seen, title_page()), "");
  EXPECT_EQ(sim.page().cursor_row, 7);
  EXPECT_EQ(sim.page().cursor_column, 1);
  // The key that ended the title is still queued: the first read gives "q", the next gives
  // nothing.
  EXPECT_EQ(read_key_string(), "q");
  EXPECT_EQ(read_key_string(), "");
}

TEST_F(TitleAndLevels, FirstLevelTitleOnBlackLastsSevenSecondsDespiteTheTitleKey) {
  start_up(g);
  sim.host().press_at(1000, 'd');
  title_screen(g);
  // start is taken after the title returns, so the 7000 ms below times level_start alone.
  const double start = now();
  PageBytes seen;
  picture_at(start + 3000, seen);
  level_start(g);
  EXPECT_NEAR(now() - start, 7000, 9);

  PageBytes want;
  want.fill(0);
  paint_text(want, 9, 1, "LEVEL 1", 15, 0);
  EXPECT_EQ(first_difference(seen, want), "");
  // The 'd' that ended the title did not cut the level title short and is still unread.
  EXPECT_EQ(read_key_string(), "d");
}

TEST_F(TitleAndLevels, KeyUnderALevelTitleEndsItAndBothKeysWaitInOrder) {
  start_up(g);
  sim.host().press_at(1000, 'd');
  title_screen(g);
  const double start = now();
  sim.host().press_at(start + 2000, 'w');
  level_start(g);
  // The 'w' at start + 2000 ends the 7000 ms level title after about 2000 ms.
  EXPECT_GE(now() - start, 2000);
  EXPECT_LT(now() - start, 2010);
  EXPECT_EQ(read_key_string(), "d");
  EXPECT_EQ(read_key_string(), "w");
}

// One row of the level table as the test expects it: the title text, the points target and the
// four prey odds.
struct LevelCase {
  const char* title;
  float points_needed;
  float odds_d, odds_c, odds_b, odds_a;
};

TEST_F(TitleAndLevels, EachLevelStartTakesItsRowOfTheLevelTable) {
  const LevelCase levels[] = {
      {"LEVEL 1", 5000, 600, 400, 200, 200},      {"LEVEL 2", 5000, 1000, 800, 400, 200},
      {"LEVEL 3", 9000, 1200, 1000, 600, 400},    {"LEVEL 4", 9000, 1600, 1200, 800, 600},
      {"LEVEL 5", 11000, 2400, 2000, 1600, 1200}, {"LEVEL 6", 11000, 3000, 2800, 2400, 1800},
      {"LEVEL 7", 13000, 3600, 2800, 2200, 1800}, {"LEVEL 8", 13000, 4400, 3800, 3400, 2400},
      {"LEVEL 9", 15000, 5200, 4600, 4000, 3000}, {"LEVEL 10 FINAL", 15000, 6600, 5000, 4400, 3800},
  };
  start_up(g);
  for (int n = 1; n <= 10; ++n) {
    const LevelCase& c = levels[n - 1];
    SCOPED_TRACE(c.title);
    // As after the frames of an earlier level (or a continue at level n).
    set_text_colors(15, 120);
    // level holds the level just finished; level_start raises it by one, e.g. 2 before gives LEVEL
    // 3 with a target of 9000.
    g.level = static_cast<float>(n - 1);
    // Non-zero score and health show that level_start resets the score to 0 and leaves health as
    // it was.
    g.score = 4321;
    g.health = 777;
    const double start = now();
    level_start(g);
    EXPECT_NEAR(now() - start, 7000, 9);

    PageBytes want;
    want.fill(120);
    paint_text(want, 9, 1, c.title, 15, 120);
    EXPECT_EQ(first_difference(sim.page().pixels, want), "");
    EXPECT_EQ(g.level, n);
    EXPECT_EQ(g.score, 0);
    EXPECT_EQ(g.health, 777);
    EXPECT_EQ(g.points_needed, c.points_needed);
    EXPECT_EQ(g.prey_d_odds, c.odds_d);
    EXPECT_EQ(g.prey_c_odds, c.odds_c);
    EXPECT_EQ(g.prey_b_odds, c.odds_b);
    EXPECT_EQ(g.prey_a_odds, c.odds_a);
    // Each rarity is its odds divided by 200, e.g. level 1's prey_d odds of 600 give a rarity of
    // 3.
    EXPECT_EQ(g.prey_d_rarity * 200, c.odds_d);
    EXPECT_EQ(g.prey_a_rarity * 200, c.odds_a);
  }
}

TEST_F(TitleAndLevels, GameGoesFromTitleThroughLevelOneIntoFramesWithStatusLines) {
  sim.host().press_at(1000, 'q');  // ends the title
  sim.host().press_at(3000, 'z');  // ends the level title
  PageBytes during_level_title, in_play;
  picture_at(2500, during_level_title);
  picture_at(4000, in_play);
  // game_main does not return on its own; the 4100 ms limit stops it with SimTimeout just after
  // the 4000 ms picture.
  sim.host().set_time_limit_ms(4100);
  EXPECT_THROW(sim.run([this] { game_main(g); }), SimTimeout);

  // Read white on black, row 9 holds "LEVEL 1" followed by 33 blanks to fill its 40 cells.
  EXPECT_EQ(row_text(during_level_title, 9, 15, 0), "LEVEL 1" + std::string(33, ' '));
  EXPECT_EQ(g.level, 1);
  // The dropping's black pixel at (0, 0) sits on the first cell.
  EXPECT_EQ(in_play[0], 0);
  // substr(1) skips the first cell: its black pixel is neither 15 nor 120, so that cell reads as
  // '?'.
  EXPECT_EQ(row_text(in_play, 1, 15, 120).substr(1), "| SCORE: 0  || POINTS NEEDED: 5000     ");
  EXPECT_EQ(row_text(in_play, 2, 15, 120), "||SNAKE HEALTH| FOOD: 650 | WATER: 100  ");
}

}  // namespace
