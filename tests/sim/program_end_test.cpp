/*
 * Runs each of five places where the game thread can wait against each of three ways to end the
 * program, each pairing in a fresh simulated runtime. Every pairing must leave the body
 * unreturned, exit with code 0 within a second of the ender's time, and count 3 in threads_done.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/game.h"
#include "platform/control.h"
#include "platform/keyboard.h"
#include "platform/line_input.h"
#include "platform/text.h"
#include "tests/support/sim_fixture.h"

namespace {

// Where the game thread is when the player ends the program.
struct Place {
  const char* name;
  std::function<void(SimHost&)> script;  // keys that lead there
  std::function<void()> body;
  double ends_at;
};

struct Ender {
  const char* name;
  std::function<void(SimHost&, double)> at;
};

void play(GameVars& g) { game_main(g); }

TEST(ProgramEnd, EveryRoadOutEndsWithCodeZeroWithinASecond) {
  // The place lambdas are built once, so they reach each run's fresh GameVars through this
  // pointer.
  GameVars* vars = nullptr;
  const Place places[] = {
      {"at the title", [](SimHost&) {}, [&] { play(*vars); }, 300},
      // A key ends the title, another the level title; then frames run.
      {"during play", [](SimHost& h) { h.press_at(100, 'k'), h.press_at(200, 'k'); }, [&] { play(*vars); }, 1500},
      {"while paused",
       [](SimHost& h) { h.press_at(100, 'k'), h.press_at(200, 'k'), h.press_at(1000, key::pause); },
       [&] { play(*vars); },
       1500},
      {"during a line input",
       [](SimHost& h) { h.type_at(100, "abc"); },
       [] {
         set_screen_mode(13);
         std::string answer;
         prompt_statement(answer);
       },
       400},
      {"during the end statement's wait", [](SimHost&) {}, [] {
         set_screen_mode(13);
         end_statement();
       },
       400},
  };
  const Ender enders[] = {
      {"the window closed", [](SimHost& h, double t) { h.at_ms(t, [] { rt().control.close_request.fetch_or(1); }); }},
      {"Break", [](SimHost& h, double t) { h.press_at(t, key::break_key); }},
      {"Alt+F4",
       [](SimHost& h, double t) {
         // Alt stays held while F4 is pressed and released, all within one simulated millisecond.
         h.at_ms(t, [] {
           key_press(key::left_alt);
           key_press(key::f4);
           key_release(key::f4);
           key_release(key::left_alt);
         });
       }},
  };
  for (const Place& place : places) {
    for (const Ender& ender : enders) {
      SCOPED_TRACE(std::string(ender.name) + " " + place.name);
      SimRuntime sim;
      // Five seconds of slack turns a hang into a timeout instead of an endless run.
      sim.host().set_time_limit_ms(place.ends_at + 5000);
      GameVars g;
      vars = &g;
      place.script(sim.host());
      ender.at(sim.host(), place.ends_at);
      bool returned = false;
      const int code = sim.run([&] {
        place.body();
        returned = true;
      });
      // Ending must unwind the body, not let it finish.
      EXPECT_FALSE(returned);
      EXPECT_EQ(code, 0);
      EXPECT_LT(sim.host().now_ms(), place.ends_at + 1000);
      EXPECT_EQ(rt().control.threads_done.load(), 3u) << "both threads said they were done";
    }
  }
}

}  // namespace
