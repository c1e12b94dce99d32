// The roads out of the real program under Xvfb, and the pause: the window's
// close message, Alt+F4 and Break end the process with exit code 0 within a
// second wherever the game is; Pause and Ctrl+Num Lock freeze the picture,
// and the key after them, however soon it comes, only resumes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "tests/e2e/play_page.h"
#include "tests/support/screen_text.h"
#include "tests/support/swap_log.h"
#include "tests/support/xsession.h"

namespace {

using play_page::Head;
using play_page::swap_log_of;
using play_page::wait_for_head;

void pause_for(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// From the title through the level title into the frame loop.
bool start_playing(XSession& x) { return play_page::reach_play(x, 10).empty(); }

struct Place {
  const char* name;
  const char* program;
  const char* probe;                      // for the probe build
  std::function<bool(XSession&)> reach;   // false when the place was not reached
  bool logs_swaps = false;                // started with its swaps logged
};

struct Road {
  const char* name;
  const char* keys;  // empty: the close message
};

TEST(ProgramEnd, EveryRoadOutEndsWithCodeZeroWithinASecond) {
  const Place places[] = {
      {"at the title", TW_PROGRAM, "", [](XSession& x) { return screen_text::wait_for_row(x, 6, "PRESS ANY KEY TO START GAME", 15, 0); }},
      {"during play", TW_PROGRAM, "", start_playing},
      {"while paused", TW_PROGRAM, "",
       [](XSession& x) {
         if (!start_playing(x)) return false;
         x.key("Pause");
         return wait_until_drawing_stops(swap_log_of(x)).empty();
       },
       true},
      {"during a line input", TW_ERROR_PROBE, "prompt",
       [](XSession& x) {
         // Keys typed before its prompt shows may come before the window takes them.
         if (!screen_text::wait_for_row(x, 2, "? ", 15, 1)) return false;
         x.type("ab");
         return screen_text::wait_for_row(x, 2, "? ab", 15, 1);
       }},
      {"during the end statement's wait", TW_ERROR_PROBE, "",
       [](XSession& x) { return screen_text::wait_for_row(x, 25, "Press any key to continue", 15, 1); }},
  };
  const Road roads[] = {{"the close message", ""}, {"Break", "ctrl+Pause"}, {"Alt+F4", "alt+F4"}};
  for (const Place& place : places) {
    for (const Road& road : roads) {
      SCOPED_TRACE(std::string(road.name) + " " + place.name);
      XSession x;
      ProgramOptions options;
      if (place.logs_swaps) options.environment = play_page::logging_swaps(x);
      if (*place.probe) options.environment.emplace_back("TW_PROBE", place.probe);
      x.start_program(place.program, options);
      const unsigned long window = x.wait_for_window("Untitled", 20);
      if (window == 0 || !place.reach(x) || !x.program_running()) {
        ADD_FAILURE() << "never got there; " << keep_image(x.screenshot_page(), "program-end") << "\n"
                      << x.program_output();
        continue;
      }

      const auto sent = std::chrono::steady_clock::now();
      if (*road.keys)
        x.key(road.keys);
      else
        x.close_window(window);
      // Waited for longer than allowed, so that a slow end shows its time.
      const auto code = x.wait_exit(5.0);
      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
      EXPECT_EQ(code.value_or(-1), 0) << x.program_output();
      EXPECT_LT(took, 1.0) << "the process ended " << took << " s after";
    }
  }
}

// Starts the program, its swaps logged, and plays: where the head of the
// snake is as it starts, or nothing (with a screenshot kept).
std::optional<Head> play_from_the_start(XSession& x, const std::string& name) {
  ProgramOptions options;
  options.environment = play_page::logging_swaps(x);
  x.start_program(TW_PROGRAM, options);
  std::optional<Head> head;
  if (x.wait_for_window("Untitled", 20) != 0 && start_playing(x)) head = play_page::head_heading_right(x.screenshot_page());
  if (!head) ADD_FAILURE() << "no snake heading right: " << keep_image(x.screenshot_page(), name);
  return head;
}

TEST(Pause, FreezesThePictureAndTheNextKeyOnlyResumes) {
  XSession x;
  const auto head = play_from_the_start(x, "pause");
  ASSERT_TRUE(head);

  x.key("Pause");
  ASSERT_EQ(wait_until_drawing_stops(swap_log_of(x)), "") << "after Pause";
  const Image paused = x.screenshot_page();
  pause_for(1.0);
  const ImageDiff frozen = compare_images(x.screenshot_page(), paused);
  EXPECT_FALSE(frozen) << describe(frozen);

  // The first "d" resumes and moves nothing; the two after it move the
  // snake, and the "n" after them shows that all three were read.
  x.key("d");
  x.key("d d n");
  const Head moved{head->first + 2, head->second + 1};
  EXPECT_EQ(wait_for_head(x, moved), "");
  pause_for(0.5);
  EXPECT_EQ(play_page::head_heading_right(x.screenshot_page()), moved) << "the head moved on";
  x.key("ctrl+Pause");
  EXPECT_EQ(x.wait_exit(2).value_or(-1), 0);
}

// Pause and two "d" sent in one burst, as fast as keys come: the pause
// must be seen before the first "d", which then only resumes.
TEST(Pause, KeysStraightAfterPauseOnlyResumeInTwentyRoundsOutOfTwenty) {
  XSession x;
  const auto start = play_from_the_start(x, "pause-rounds");
  ASSERT_TRUE(start);
  for (int round = 1; round <= 20; ++round) {
    x.key("Pause d d", 0);
    x.key("n");
    // The rounds after one that went otherwise would only repeat it.
    ASSERT_EQ(wait_for_head(x, {start->first + round, start->second + round}), "") << "round " << round;
  }
  x.key("ctrl+Pause");
  EXPECT_EQ(x.wait_exit(2).value_or(-1), 0);
}

TEST(Pause, CtrlNumLockPressedAndReleasedWithinTenMsPauses) {
  XSession x;
  const auto start = play_from_the_start(x, "ctrl-num-lock");
  ASSERT_TRUE(start);
  // Twice, so that it pauses whether it switches Num Lock on or off.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    // One burst: both keys down and up again well within 10 ms.
    x.key("ctrl+Num_Lock", 0);
    ASSERT_EQ(wait_until_drawing_stops(swap_log_of(x)), "") << "after Ctrl+Num Lock";
    x.key("d");  // only resumes
    x.key("d n");
    EXPECT_EQ(wait_for_head(x, {start->first + round, start->second + round}), "");
  }
  x.key("ctrl+Pause");
  EXPECT_EQ(x.wait_exit(2).value_or(-1), 0);
}

}  // namespace
