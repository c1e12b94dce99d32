// Whole games through game over, level complete and the end screen, from
// the title to the program's exit code: what the window shows on each
// screen, what the answers at the prompts do, and where the flow goes.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/surface.h"
#include "tests/sim/game_script.h"
#include "tests/support/page_text.h"
#include "tests/support/sim_fixture.h"

namespace {

using namespace game_script;

const std::string died = "SNAKE HAS DIED! GAME OVER!! :(";
const std::string win = "YOU WIN!!! GOING TO NEXT LEVEL!! :)";
const std::string feed = "TIME TO FEED SNAKE...";
const std::string any_key = "Press any key to continue";

class Screens : public ::testing::Test {
 protected:
  SimRuntime sim;
  GameVars g;
  Script script{sim.host()};
  SimHost& host() { return sim.host(); }

  int play(double limit_ms) { return script.run_game(sim, g, limit_ms); }

  // The title and the level title ended by a key that steers nothing.
  void start_level(const std::string& title, int bg = 0) {
    script.then("the title", [this] { return showing(host(), 1, "TRUMBLEWICK", 15, 0); }, [] { tap('q'); })
        .then(title, [this, title, bg] { return showing(host(), 9, title, 15, bg); }, [] { tap('q'); });
  }
  // The next moment of play before a frame's key polling: a change made now
  // is seen by that frame's end-of-frame tests.
  void before_polling(const std::string& name, std::function<void()> change) {
    script.then(name, [this] { return before_key_polling(g); }, std::move(change));
  }
  // A game-over screen whose message stands on `row`: the answer typed, then
  // the end statement's key.
  void answer_game_over(int row, const std::string& answer) {
    script.then("the game-over screen", [this, row] { return showing(host(), row, died); },
                [answer] { tap_all(answer + "\r"); });
    then_end_statement();
  }
  void then_end_statement(int fg = 15) {
    script.then("the end statement's message", [this, fg] { return showing(host(), 25, any_key, fg); },
                [] { tap('k'); });
  }
  // Ends the game from play: the snake dies, and the answer ends the program.
  void die_and_leave(const std::string& when_name) {
    script.then(when_name, [this] { return before_key_polling(g); }, [this] { g.health = 0; });
    answer_game_over(1, "");
  }
};

// Left alone, the snake keeps its head in the upper right pool and drinks,
// so only hunger ends it: 650 health, 40 taken every 500 frames.
TEST_F(Screens, SnakeLeftAloneStarvesAndAnyAnswerButTheCodeEndsTheProgram) {
  std::vector<std::uint32_t> last_of_play, first_after_play;
  int frames_seen = 0;
  each_ms(host(), 0, [&] {
    if (host().frames_shown() == frames_seen) return true;
    frames_seen = host().frames_shown();
    if (in_play()) {
      last_of_play = host().shown_frame();
      return true;
    }
    if (g.health > 0) return true;
    first_after_play = host().shown_frame();
    return false;
  });
  start_level("LEVEL 1");
  PageBytes at_prompt, at_end;
  script.then("the game-over screen", [this] { return showing(host(), 1, died); },
              [&] {
                at_prompt = shown(host());
                tap_all("no\r");
              })
      .then("the end statement's message", [this] { return showing(host(), 25, any_key); },
            [&] {
              at_end = shown(host());
              tap('k');
            });
  EXPECT_EQ(play(200'000), 0);

  EXPECT_EQ(g.health, -30) << "17 hunger ticks";
  EXPECT_EQ(g.hunger_timer, 0) << "dead in the frame of a tick";
  EXPECT_GT(g.water, 100) << "it drank all along";
  EXPECT_EQ(g.answer_text, "no");

  const PageBytes prompt_page = with_cursor(text_page({{1, died}, {2, "? "}}), 2, 3);
  EXPECT_EQ(first_difference(at_prompt, prompt_page), "");
  EXPECT_EQ(first_difference(at_end, text_page({{1, died}, {2, "? no"}, {25, any_key}})), "");

  // Nothing of the screen is seen before the prompt shows all of it at once.
  const PageBytes before = page_from_rgb(last_of_play, {15, 120});
  EXPECT_EQ(row_text(before, 2, 15, 120).substr(0, 21), "||SNAKE HEALTH| FOOD:");
  EXPECT_EQ(first_difference(page_from_rgb(first_after_play, {0, 15, 119, 120}), prompt_page), "");
}

// The head is moved out of the pool, so the snake goes thirsty. It cannot
// eat where it stays, and 650 health would starve it (8500 frames) before
// 100 water runs out (10000 frames): it is given health to outlast its water.
TEST_F(Screens, ThirstEndsTheSnakeAndTheCodeReplaysTheLevelWithWaterAndHealthAdded) {
  script.then("the title", [this] { return showing(host(), 1, "TRUMBLEWICK", 15, 0); }, [] { tap('q'); })
      .then("LEVEL 1", [this] { return showing(host(), 9, "LEVEL 1", 15, 0); }, [] { tap('y'); });
  before_polling("the first frame", [this] { g.health = 1000; });
  float health_at_death = 0;
  script.then("the game-over screen", [this] { return showing(host(), 1, died); },
              [&] {
                health_at_death = g.health;
                tap_all("qofu\r");
              })
      .then("LEVEL 1 again, on the field's colour", [this] { return showing(host(), 9, "LEVEL 1"); },
            [this] {
              EXPECT_EQ(g.level, 1);
              EXPECT_EQ(g.score, 0);
              EXPECT_EQ(g.water, 100);
              EXPECT_EQ(g.health, 700);
              tap('q');
            });
  die_and_leave("a frame of the replayed level");
  EXPECT_EQ(play(400'000), 0);
  EXPECT_EQ(health_at_death, 200) << "20 hunger ticks";
  EXPECT_EQ(g.answer_text, "");
}

// A level takes thousands of frames of play; the score is set to the
// level's target instead, and health and water to known values.
TEST_F(Screens, CodeAtLevelThreeReplaysLevelThreeFromItsTitle) {
  start_level("LEVEL 1");
  for (const char* next : {"LEVEL 2", "LEVEL 3"}) {
    before_polling("a frame of play", [this] { g.score = g.points_needed; });
    script.then("the level-complete prompt", [this] { return showing(host(), 3, win); }, [] { tap('\r'); })
        .then(next, [this, next] { return showing(host(), 9, next); }, [] { tap('q'); });
  }
  before_polling("a frame of level 3", [this] {
    g.score = 1234;
    g.health = -30;
    g.water = 37;
  });
  script.then("the game-over screen", [this] { return showing(host(), 1, died); }, [] { tap_all("qofu\r"); })
      .then("LEVEL 3 again", [this] { return showing(host(), 9, "LEVEL 3"); },
            [this] {
              EXPECT_EQ(g.level, 3);
              EXPECT_EQ(g.score, 0);
              EXPECT_EQ(g.points_needed, 9000);
              EXPECT_EQ(g.prey_d_odds, 1200);
              EXPECT_EQ(g.health, 470);
              EXPECT_EQ(g.water, 137);
              tap('q');
            });
  die_and_leave("a frame of the replayed level 3");
  EXPECT_EQ(play(200'000), 0);
}

// Keys typed in the last frame, after its key polling, wait in the buffer:
// they are the start of the answer.
TEST_F(Screens, KeysTypedInTheLastFrameBeginTheAnswer) {
  start_level("LEVEL 1");
  before_polling("a frame of play", [this] {
    g.health = -5;
    tap_all("qo");
  });
  script.then("the game-over screen", [this] { return showing(host(), 2, "? qo"); }, [] { tap_all("fu\r"); })
      .then("LEVEL 1 again", [this] { return showing(host(), 9, "LEVEL 1"); }, [] { tap('q'); });
  die_and_leave("a frame of the replayed level");
  EXPECT_EQ(play(100'000), 0);
  EXPECT_EQ(g.level, 1);
}

TEST_F(Screens, OnlyTheExactContinueCodeContinues) {
  for (const char* answer : {"QOFU", " qofu", "qofu ", "qof", "qofuu", ""}) {
    SCOPED_TRACE(answer);
    SimRuntime fresh;
    GameVars vars;
    Script s(fresh.host());
    s.then("the title", [&] { return showing(fresh.host(), 1, "TRUMBLEWICK", 15, 0); }, [] { tap('q'); })
        .then("LEVEL 1", [&] { return showing(fresh.host(), 9, "LEVEL 1", 15, 0); }, [] { tap('q'); })
        .then("a frame of play", [&] { return before_key_polling(vars); }, [&] { vars.health = 0; })
        .then("the game-over screen", [&] { return showing(fresh.host(), 1, died); },
              [answer] { tap_all(std::string(answer) + "\r"); })
        .then("the end statement's message", [&] { return showing(fresh.host(), 25, any_key); },
              [] { tap('k'); });
    EXPECT_EQ(s.run_game(fresh, vars, 60'000), 0);
    EXPECT_EQ(vars.level, 1);
  }
}

struct BonusCase {
  float health;
  bool goes_on;
};

// The bonus of 500 may bring health to 2000 but not above it.
TEST_F(Screens, LevelBonusUpToTwoThousandGoesOnAboveItIsTheSecondGameOverEntry) {
  for (const BonusCase c : {BonusCase{1500, true}, BonusCase{1501, false}}) {
    SCOPED_TRACE(c.health);
    SimRuntime fresh;
    GameVars vars;
    Script s(fresh.host());
    PageBytes seen;
    s.then("the title", [&] { return showing(fresh.host(), 1, "TRUMBLEWICK", 15, 0); }, [] { tap('q'); })
        .then("LEVEL 1", [&] { return showing(fresh.host(), 9, "LEVEL 1", 15, 0); }, [] { tap('q'); })
        .then("a frame of play", [&] { return before_key_polling(vars); },
              [&] {
                vars.score = 5150;
                vars.health = c.health;
                vars.water = 40;
              })
        .then("a prompt", [&] { return showing(fresh.host(), 3, c.goes_on ? win : died); },
              [&] {
                seen = shown(fresh.host());
                EXPECT_EQ(vars.health, c.health + 500);
                EXPECT_EQ(vars.water, 140);
                tap('\r');
              });
    if (c.goes_on) {
      s.then("LEVEL 2", [&] { return showing(fresh.host(), 9, "LEVEL 2"); }, [] { tap('q'); })
          .then("a frame of level 2", [&] { return before_key_polling(vars); }, [&] { vars.health = 0; })
          .then("the game-over screen", [&] { return showing(fresh.host(), 1, died); }, [] { tap('\r'); });
    }
    s.then("the end statement's message", [&] { return showing(fresh.host(), 25, any_key); }, [] { tap('k'); });
    EXPECT_EQ(s.run_game(fresh, vars, 60'000), 0);

    const PageBytes want = with_cursor(
        text_page({{1, "SCORE: 5150"}, {2, feed}, {3, c.goes_on ? win : died}, {4, "? "}}), 4, 3);
    EXPECT_EQ(first_difference(seen, want), "");
  }
}

// Through the second entry the continue replays the level just completed,
// with both bonuses kept; completing it again so well fed ends it again.
TEST_F(Screens, ContinueThroughTheSecondEntryReplaysTheCompletedLevel) {
  start_level("LEVEL 1");
  before_polling("a frame of play", [this] {
    g.score = 5000;
    g.health = 1600;
    g.water = 50;
  });
  script.then("the second game-over entry", [this] { return showing(host(), 3, died); },
              [] { tap_all("qofu\r"); })
      .then("LEVEL 1 again", [this] { return showing(host(), 9, "LEVEL 1"); },
            [this] {
              EXPECT_EQ(g.health, 2600);
              EXPECT_EQ(g.water, 250);
              EXPECT_EQ(g.score, 0);
              tap('q');
            });
  before_polling("a frame of the replayed level", [this] { g.score = 5000; });
  script.then("the second entry again", [this] { return showing(host(), 3, died); }, [] { tap('\r'); });
  then_end_statement();
  EXPECT_EQ(play(100'000), 0);
  EXPECT_EQ(g.health, 3100);
}

// A frame that reaches the target completes the level even when health has
// fallen to 0 in it: the level-complete test comes first.
TEST_F(Screens, TargetReachedAsHealthRunsOutStillCompletesTheLevel) {
  start_level("LEVEL 1");
  before_polling("a frame of play", [this] {
    g.score = 5000;
    g.health = -10;
  });
  script.then("the level-complete prompt", [this] { return showing(host(), 3, win); }, [] { tap('\r'); })
      .then("LEVEL 2", [this] { return showing(host(), 9, "LEVEL 2"); }, [this] {
        EXPECT_EQ(g.health, 490);
        tap('q');
      });
  die_and_leave("a frame of level 2");
  EXPECT_EQ(play(100'000), 0);
}

struct CodeCase {
  int completed;  // the level completed at the prompt
  float health;   // at its end; water is 50
  const char* answer;
  const char* next;     // the next level's title, or "" for the end screen
  float water_after, health_after;
};

TEST_F(Screens, LevelCodes) {
  const CodeCase cases[] = {
      {3, 1000, "", "LEVEL 4", 150, 1500},
      {3, 1000, "zimt", "LEVEL 5", 150, 1500},
      {3, 1000, "wubo", "LEVEL 6", 150, 1500},
      {3, 1000, "hylp", "LEVEL 4", 250, 1500},
      {3, 1000, "dacz", "LEVEL 4", 150, 1700},
      // Health above 2000 from the code is not tested until the next level's end.
      {3, 1500, "dacz", "LEVEL 4", 150, 2200},
      {8, 1000, "zimt", "LEVEL 10 FINAL", 150, 1500},
      {8, 1000, "wubo", "", 150, 1500},
      {9, 1000, "zimt", "", 150, 1500},
      {9, 1000, "", "LEVEL 10 FINAL", 150, 1500},
      {3, 1000, "ZIMT", "LEVEL 4", 150, 1500},
      {3, 1000, " zimt", "LEVEL 4", 150, 1500},
      {3, 1000, "hylp ", "LEVEL 4", 150, 1500},
      {3, 1000, "Dacz", "LEVEL 4", 150, 1500},
      {3, 1000, "qofu", "LEVEL 4", 150, 1500},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.completed) + " '" + c.answer + "'");
    SimRuntime fresh;
    GameVars vars;
    Script s(fresh.host());
    const std::string title = "LEVEL " + std::to_string(c.completed);
    float water = -1, health = -1;
    s.then("the title", [&] { return showing(fresh.host(), 1, "TRUMBLEWICK", 15, 0); },
           [&] {
             vars.level = static_cast<float>(c.completed - 1);  // the next level start counts it up
             tap('q');
           })
        .then(title, [&] { return showing(fresh.host(), 9, title, 15, 0); }, [] { tap('q'); })
        .then("a frame of play", [&] { return before_key_polling(vars); },
              [&] {
                vars.score = vars.points_needed;
                vars.health = c.health;
                vars.water = 50;
              })
        .then("the level-complete prompt", [&] { return showing(fresh.host(), 3, win); },
              [&] { tap_all(std::string(c.answer) + "\r"); });
    if (*c.next) {
      s.then(c.next, [&] { return showing(fresh.host(), 9, c.next); },
             [&] {
               water = vars.water, health = vars.health;
               tap('q');
             })
          .then("a frame of the next level", [&] { return before_key_polling(vars); }, [&] { vars.health = 0; })
          .then("the game-over screen", [&] { return showing(fresh.host(), 1, died); }, [] { tap('\r'); })
          .then("the end statement's message", [&] { return showing(fresh.host(), 25, any_key); },
                [] { tap('k'); });
    } else {
      s.then("the end screen", [&] { return showing_in_any_colour(fresh.host(), 4, "Created by; Tovan Brelik"); },
             [&] {
               water = vars.water, health = vars.health;
               tap('k');
             })
          .then("the last prompt", [&] { return showing_in_any_colour(fresh.host(), 5, "? "); },
                [] { tap('\r'); })
          .then("the end statement's message", [&] { return showing_in_any_colour(fresh.host(), 25, any_key); },
                [] { tap('k'); });
    }
    EXPECT_EQ(s.run_game(fresh, vars, 60'000), 0);
    EXPECT_EQ(water, c.water_after);
    EXPECT_EQ(health, c.health_after);
  }
}

const std::string the_end = "YOU WIN!! THE END :)";
const std::string credits = "Created by; Tovan Brelik";

// Completing level 10 shows nothing of the level-complete screen and pays
// no bonus. The end screen redraws its lines in a new colour on every pass
// until a key is stored; Shift stores none, an arrow key does.
TEST_F(Screens, LevelTenLeadsStraightToTheEndScreenWhichWaitsForAStoredKey) {
  script.then("the title", [this] { return showing(host(), 1, "TRUMBLEWICK", 15, 0); },
              [this] {
                g.level = 9;
                tap('q');
              })
      .then("LEVEL 10 FINAL", [this] { return showing(host(), 9, "LEVEL 10 FINAL", 15, 0); }, [] { tap('q'); });
  before_polling("a frame of level 10", [this] {
    g.score = 15000;
    g.health = 1700;
    g.water = 50;
  });
  const PageBytes end_page = text_page({{1, the_end}, {4, credits}});
  std::set<long> colours;
  int pictures = 0, frames_seen = 0;
  std::string wrong;
  script
      .then("the end screen", [this] { return showing_in_any_colour(host(), 1, the_end); },
            [&] {
              EXPECT_EQ(g.health, 1700);
              EXPECT_EQ(g.water, 50);
              const double until = host().now_ms() + 600;
              each_ms(host(), host().now_ms(), [&, until] {
                if (host().frames_shown() != frames_seen) {
                  frames_seen = host().frames_shown();
                  ++pictures;
                  const long colour = shown_text_colour(host());
                  colours.insert(colour);
                  PageBytes field;
                  field.fill(120);
                  const PageBytes seen = shown_on_field(host());
                  if (wrong.empty() && first_difference(seen, colour < 0 ? field : end_page) != "")
                    wrong = first_difference(seen, end_page);
                }
                return host().now_ms() < until;
              });
            })
      .then_at("a Shift, which stores no key", 300, [] { tap(key::left_shift); })
      .then_at("an arrow key", 300,
               [this] {
                 EXPECT_FALSE(showing_in_any_colour(host(), 5, "? ")) << "Shift ended the loop";
                 tap(key::up);
               })
      .then("the last prompt", [this] { return showing_in_any_colour(host(), 5, "? "); },
            [] { tap_all("bye\r"); });
  PageBytes at_end;
  long end_colour_seen = -1;
  script.then("the end statement's message", [this] { return showing_in_any_colour(host(), 25, any_key); },
              [&] {
                at_end = shown_on_field(host());
                end_colour_seen = shown_text_colour(host());
                tap('k');
              });
  EXPECT_EQ(play(60'000), 0);

  EXPECT_EQ(wrong, "") << "every picture shows the two lines, or nothing in colour 120";
  EXPECT_GE(pictures, 15) << "one about every 32 ms";
  EXPECT_GE(colours.size(), 5u) << "of " << pictures << " pictures";
  std::printf("%zu colours in %d pictures of the end screen\n", colours.size(), pictures);
  EXPECT_EQ(g.key_text.size(), 2u) << "the arrow's two bytes";
  EXPECT_EQ(g.answer_text, "bye");
  EXPECT_EQ(first_difference(at_end, text_page({{1, the_end}, {4, credits}, {5, "? bye"}, {25, any_key}})), "");
  const auto round_colour = static_cast<int>(g.end_colour);
  ASSERT_NE(round_colour, 120);
  EXPECT_EQ(end_colour_seen, static_cast<long>(default_palette()[round_colour] & 0xFFFFFFu))
      << "the message in the last pass's colour";
}

// The key typed after the Enter of the level-complete prompt waits in the
// buffer; the end screen's first pass takes it. No other key could end the
// loop before the last prompt is answered.
TEST_F(Screens, KeyWaitingWhenTheEndScreenBeginsEndsItsLoop) {
  script.then("the title", [this] { return showing(host(), 1, "TRUMBLEWICK", 15, 0); },
              [this] {
                g.level = 8;
                tap('q');
              })
      .then("LEVEL 9", [this] { return showing(host(), 9, "LEVEL 9", 15, 0); }, [] { tap('q'); });
  before_polling("a frame of level 9", [this] { g.score = 15000; });
  script.then("the level-complete prompt", [this] { return showing(host(), 3, win); }, [] { tap_all("zimt\rk"); })
      .then("the last prompt", [this] { return showing_in_any_colour(host(), 5, "? "); }, [] { tap('\r'); })
      .then("the end statement's message", [this] { return showing_in_any_colour(host(), 25, any_key); },
            [] { tap('m'); });
  EXPECT_EQ(play(60'000), 0);
  EXPECT_EQ(g.level, 10);
  EXPECT_EQ(g.key_text, "k");
  EXPECT_EQ(g.answer_text, "");
}

struct Ender {
  const char* name;
  void (*at_once)();
};

// The loop never waits, but it runs its statement checks; they end it.
TEST(EndScreenLoop, ClosingTheWindowAltF4OrBreakEndTheProgramWithCodeZero) {
  const Ender enders[] = {
      {"the window closed", [] { rt().control.close_request.fetch_or(1); }},
      {"Break", [] { tap(key::break_key); }},
      {"Alt+F4",
       [] {
         key_press(key::left_alt);
         tap(key::f4);
         key_release(key::left_alt);
       }},
  };
  for (const Ender& ender : enders) {
    SCOPED_TRACE(ender.name);
    SimRuntime sim;
    GameVars g;
    Script s(sim.host());
    double ended_at = 0;
    s.then("the title", [&] { return showing(sim.host(), 1, "TRUMBLEWICK", 15, 0); },
           [&] {
             g.level = 9;
             tap('q');
           })
        .then("LEVEL 10 FINAL", [&] { return showing(sim.host(), 9, "LEVEL 10 FINAL", 15, 0); }, [] { tap('q'); })
        .then("a frame of level 10", [&] { return before_key_polling(g); }, [&] { g.score = 15000; })
        .then_at("the end screen's loop", 200,
                 [&] {
                   ASSERT_TRUE(showing_in_any_colour(sim.host(), 4, "Created by; Tovan Brelik"));
                   ended_at = sim.host().now_ms();
                   ender.at_once();
                 });
    EXPECT_EQ(s.run_game(sim, g, 60'000), 0);
    EXPECT_GT(ended_at, 0);
    EXPECT_LT(sim.host().now_ms() - ended_at, 1000);
  }
}

}  // namespace
