// The sounds of the game over, level complete and end screens in whole
// games, against OpenAL Soft's null output: what each handle's sound is
// doing at each moment, as the device reports it.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/runtime.h"
#include "platform/sound.h"
#include "tests/sim/game_script.h"
#include "tests/support/sim_fixture.h"

namespace {

using namespace game_script;

const std::string died = "SNAKE HAS DIED! GAME OVER!! :(";
const std::string win = "YOU WIN!!! GOING TO NEXT LEVEL!! :)";
const std::string any_key = "Press any key to continue";

// The device plays in real time while the simulated game runs much faster,
// so a sound played once is still playing when it is looked at moments later.
std::string state_of(std::int32_t handle) {
  // Checks run in order, from no handle, to a handle past the rows, to a freed row, before the
  // device is asked, so a stale or zero handle never reaches OpenAL.
  if (handle == 0) return "no handle";
  // A handle equal to the row count still passes here and is read as a row; only larger handles
  // report "no such row".
  if (handle > rt().sound.row_count()) return "no such row";
  const SoundSlot& s = rt().sound.row(handle);
  if (!s.in_use) return "freed";
  const std::string closed = s.closed ? "closed, " : "";
  // Both values start as stopped and not looping, so a slot with no first source reads as "silent"
  // without any device call.
  ALint state = AL_STOPPED, looping = AL_FALSE;
  // Only the first source of the slot is asked; its state alone decides what is heard.
  if (s.sources[0] != 0) {
    alGetSourcei(s.sources[0], AL_SOURCE_STATE, &state);
    alGetSourcei(s.sources[0], AL_LOOPING, &looping);
  }
  // Paused, stopped and initial sources all count as silent. The "closed, " prefix is kept, so a
  // closed slot whose source still plays reads "closed, playing".
  if (state != AL_PLAYING) return closed + "silent";
  return closed + (looping ? "looping" : "playing");
}

// The field order is music, rat, game over, win, end. The brace lists in the tests fill it by
// position, and heard() and describe() use the same order.
struct Heard {
  std::string music, rat, gameover, win, end;
};

Heard heard(const GameVars& g) {
  return {state_of(g.music_handle), state_of(g.rat_sound_handle), state_of(g.gameover_sound_handle),
          state_of(g.win_sound_handle), state_of(g.end_music_handle)};
}

// Moments are compared as these strings, so a failure prints all five states at once.
std::string describe(const Heard& h) {
  return "music " + h.music + ", rat " + h.rat + ", game over " + h.gameover + ", win " + h.win + ", end " + h.end;
}

class ScreenSounds : public ::testing::Test {
 protected:
  SimRuntime sim;
  GameVars g;
  Script script{sim.host()};
  // A moment is read with operator[], so a moment the script never reached compares as an empty
  // string and fails.
  std::map<std::string, std::string> moments;  // moment -> what was heard

  void listen(const std::string& moment) { moments[moment] = describe(heard(g)); }
  int play() { return script.run_game(sim, g, 120'000); }
  void SetUp() override {
    // The program's folder, where its sounds lie, as the program makes it.
    folder_ = std::filesystem::current_path();
    // The sound files are opened relative to the working directory. It is switched to the build
    // folder here and put back in TearDown, so later tests see the old folder.
    std::filesystem::current_path(TW_BINARY_DIR);
    // The output the program opens before its game thread starts.
    init_sound_output();
    // If no device opened, the test stops in SetUp before any game runs.
    ASSERT_NE(rt().sound.device, nullptr);
  }
  void TearDown() override { std::filesystem::current_path(folder_); }

 private:
  std::filesystem::path folder_;
};

TEST_F(ScreenSounds, EachScreenStartsAndStopsItsOwnSoundsAndLeavesTheRatsAlone) {
  script.then("the title", [this] { return showing(sim.host(), 1, "TRUMBLEWICK", 15, 0); },
              [this] {
                // All five sounds must already hold handles when the title shows; a zero here
                // means a sound file was not found.
                for (std::int32_t h : {g.music_handle, g.rat_sound_handle, g.gameover_sound_handle,
                                       g.win_sound_handle, g.end_music_handle})
                  ASSERT_NE(h, 0) << "the sound files beside the test";
                // The level start adds one, so 8 gives the LEVEL 9 title waited for next.
                g.level = 8;
                tap('q');
              })
      .then("LEVEL 9", [this] { return showing(sim.host(), 9, "LEVEL 9", 15, 0); }, [] { tap('q'); })
      .then("play", [this] { return before_key_polling(g); },
            [this] {
              listen("play");
              g.rat_timer = 1999;  // a rat enters in this frame instead of 2000 frames on
            })
      .then("a rat running", [this] { return before_key_polling(g) && g.rat_heading != 0; },
            [this] {
              listen("a rat running");
              // 15000 reaches the target. The health plus the 500 bonus gives 1600 + 500 = 2100,
              // which is above the 2000 cap, so the second game-over entry shows instead of the
              // win prompt.
              g.score = 15000;
              g.health = 1600;  // the bonus overfeeds the snake
            })
      .then("the second game-over entry", [this] { return showing(sim.host(), 3, died); },
            [this] {
              listen("the second game-over entry");
              // "qofu" is the continue code, so level 9 is replayed rather than the game ending.
              tap_all("qofu\r");
            })
      .then("LEVEL 9 again", [this] { return showing(sim.host(), 9, "LEVEL 9"); },
            [this] {
              listen("LEVEL 9 again");
              tap('q');
            })
      .then("play again", [this] { return before_key_polling(g); },
            [this] {
              listen("play again");
              g.score = 15000;
              // 1000 + 500 = 1500 stays within 2000, so this completion shows the level-complete
              // prompt.
              g.health = 1000;
            })
      .then("the level-complete prompt", [this] { return showing(sim.host(), 3, win); },
            [this] {
              listen("the level-complete prompt");
              // At level 9, "zimt" skips level 10 and goes straight to the end screen.
              tap_all("zimt\r");
            })
      .then("the end screen", [this] { return showing_in_any_colour(sim.host(), 1, "YOU WIN!! THE END :)"); },
            [this] {
              listen("the end screen");
              tap('k');
            })
      .then("the last prompt", [this] { return showing_in_any_colour(sim.host(), 5, "? "); }, [] { tap('\r'); })
      .then("the end statement", [this] { return showing_in_any_colour(sim.host(), 25, any_key); },
            [this] {
              listen("the end statement");
              tap('k');
            });
  EXPECT_EQ(play(), 0);

  // The rat sound keeps looping through every screen once a rat has entered. The end music is
  // freed by the time the end statement shows.
  const std::map<std::string, Heard> want = {
      {"play", {"looping", "silent", "silent", "silent", "silent"}},
      {"a rat running", {"looping", "looping", "silent", "silent", "silent"}},
      {"the second game-over entry", {"silent", "looping", "playing", "silent", "silent"}},
      {"LEVEL 9 again", {"silent", "looping", "silent", "silent", "silent"}},
      {"play again", {"looping", "looping", "silent", "silent", "silent"}},
      {"the level-complete prompt", {"silent", "looping", "silent", "playing", "silent"}},
      {"the end screen", {"silent", "looping", "silent", "silent", "looping"}},
      {"the end statement", {"silent", "looping", "silent", "silent", "freed"}},
  };
  // Only moments in this table are checked; "LEVEL 9" and "the last prompt" are stepped through
  // without listening.
  for (const auto& [moment, h] : want) EXPECT_EQ(moments[moment], describe(h)) << moment;
}

TEST_F(ScreenSounds, AnswerThatEndsTheGameLetsTheGameOverSoundPlayOnClosed) {
  script.then("the title", [this] { return showing(sim.host(), 1, "TRUMBLEWICK", 15, 0); }, [] { tap('q'); })
      .then("LEVEL 1", [this] { return showing(sim.host(), 9, "LEVEL 1", 15, 0); }, [] { tap('q'); })
      .then("play", [this] { return before_key_polling(g); }, [this] { g.health = 0; })
      .then("the game-over screen", [this] { return showing(sim.host(), 1, died); },
            [this] {
              listen("the game-over screen");
              tap_all("bye\r");
            })
      .then("the end statement", [this] { return showing(sim.host(), 25, any_key); },
            [this] {
              listen("the end statement");
              tap('k');
            });
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(moments["the game-over screen"], describe({"silent", "silent", "playing", "silent", "silent"}));
  // Answering anything but the code closes the game-over sound without stopping it, so it is still
  // heard at the end statement.
  EXPECT_EQ(moments["the end statement"], describe({"silent", "silent", "closed, playing", "silent", "silent"}));
}

// The error boxes' lines, in the order shown.
std::vector<int> box_lines(const SimHost& host) {
  std::vector<int> lines;
  for (const ShownBox& box : host.boxes()) {
    unsigned line = 0;
    char rest[64] = {};
    // sscanf returns 2 only when both the line number and the next line were read. The next line
    // is cut at 63 characters, and a box counts only with that message and that caption.
    if (std::sscanf(box.text.c_str(), "Line: %u (in main module)\n%63[^\n]", &line, rest) == 2 &&
        std::string(rest) == "Illegal function call" && box.caption == "Unhandled Error #5")
      lines.push_back(static_cast<int>(line));
  }
  return lines;
}

// Pieces of the roads below: each waits for its screen and answers it.
using Piece = std::function<void(Script&, GameVars&, SimHost&)>;

Piece title_then_level(float level) {
  return [level](Script& s, GameVars& g, SimHost& host) {
    s.then("the title", [&host] { return showing(host, 1, "TRUMBLEWICK", 15, 0); },
           [&g, level] {
             // For level 1 this leaves g.level at 0, so the next step's test of g.level >= 1
             // cannot match the title screen itself.
             g.level = level - 1;  // the level start counts it up
             tap('q');
           });
    // A level title is told apart from play by !in_play(), and from the screens after a level by a
    // score of zero.
    s.then("a level title", [&g] { return !in_play() && g.level >= 1 && g.score == 0; }, [] { tap('q'); });
  };
}
Piece level_title() {
  return [](Script& s, GameVars& g, SimHost&) {
    // This is used after a continue, when the level is already set, so only play and score are
    // tested.
    s.then("a level title", [&g] { return !in_play() && g.score == 0; }, [] { tap('q'); });
  };
}
Piece in_play_do(std::function<void(GameVars&)> change) {
  return [change](Script& s, GameVars& g, SimHost&) {
    // The change runs in the first frame of play, before key polling, so the end-of-frame tests of
    // that frame see it.
    s.then("play", [&g] { return before_key_polling(g); }, [&g, change] { change(g); });
  };
}
Piece answer_on(int row, std::string answer) {
  return [row, answer](Script& s, GameVars&, SimHost& host) {
    // Waits for the "? " prompt on the given row in any colour, then types the answer and Enter.
    s.then("a prompt", [&host, row] { return showing_in_any_colour(host, row, "? "); },
           [answer] { tap_all(answer + "\r"); });
  };
}
Piece end_screen_key() {
  return [](Script& s, GameVars&, SimHost& host) {
    s.then("the end screen", [&host] { return showing_in_any_colour(host, 4, "Created by; Tovan Brelik"); },
           [] { tap('k'); });
  };
}
Piece end_statement_key() {
  return [](Script& s, GameVars&, SimHost& host) {
    s.then("the end statement", [&host] { return showing_in_any_colour(host, 25, any_key); }, [] { tap('k'); });
  };
}

// A handle that names no sound makes each use of it raise error 5, and the
// error box (answered Yes) tells the line of the statement that used it.
TEST(ScreenSoundLines, EachUseOfTheScreensSoundsStandsOnItsLine) {
  constexpr std::int32_t no_sound = 99;
  const auto die = [](GameVars& g) { g.health = 0; };
  // The score reaches the target with health at 1000, which stays under the bonus cap, so
  // completion goes to the level-complete prompt.
  const auto complete = [](GameVars& g) {
    g.score = g.points_needed;
    g.health = 1000;
  };
  struct Road {
    const char* name;
    std::vector<Piece> pieces;
    std::vector<int> lines;
  };
  // A number repeated in a road means the same statement was used again, as when the second road
  // passes through game over twice and 668 appears twice.
  const Road roads[] = {
      {"game over, any answer",
       {title_then_level(1), in_play_do([&](GameVars& g) { g.gameover_sound_handle = no_sound, die(g); }),
        answer_on(2, "x"), end_statement_key()},
       {668, 679}},
      {"game over, the code, game over",
       {title_then_level(1), in_play_do([&](GameVars& g) { g.gameover_sound_handle = no_sound, die(g); }),
        answer_on(2, "qofu"), level_title(), in_play_do(die), answer_on(2, ""), end_statement_key()},
       {668, 676, 668, 679}},
      {"level complete",
       {title_then_level(1), in_play_do([&](GameVars& g) { g.win_sound_handle = no_sound, complete(g); }),
        answer_on(4, ""), level_title(), in_play_do(die), answer_on(2, ""), end_statement_key()},
       {693, 702}},
      {"the level music through both screens",
       {title_then_level(1), in_play_do([&](GameVars& g) { g.music_handle = no_sound, complete(g); }),
        answer_on(4, ""), level_title(), in_play_do(die), answer_on(2, ""), end_statement_key()},
       {685, 140, 665}},
      {"the end screen",
       {title_then_level(9), in_play_do([&](GameVars& g) { g.end_music_handle = no_sound, complete(g); }),
        answer_on(4, "zimt"), end_screen_key(), answer_on(5, ""), end_statement_key()},
       {709, 725, 725}},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    // Each road gets its own runtime, host and game variables, so boxes and sound rows from one
    // road never carry into the next.
    SimRuntime fresh;
    GameVars vars;
    Script s(fresh.host());
    // Each piece adds its steps to the script in order; none of them runs until run_game.
    for (const Piece& piece : road.pieces) piece(s, vars, fresh.host());
    EXPECT_EQ(s.run_game(fresh, vars, 60'000), 0);
    // The error boxes must give exactly these numbers, in the order they were shown.
    EXPECT_EQ(box_lines(fresh.host()), road.lines);
    // box_lines drops boxes of any other kind, so this count catches an extra box of a different
    // error.
    EXPECT_EQ(fresh.host().boxes().size(), road.lines.size());
  }
}

}  // namespace
