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
#include "tests/e2e/screen_text.h"
#include "tests/support/xsession.h"

namespace {

constexpr int field_colour = 120;

void pause_for(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

bool playing(XSession& x) {
  return XSession::wait_until(
      [&] {
        const Image page = x.screenshot_page();
        return page.at(300, 190) == vga_colour(field_colour) && page.at(5, 120) == vga_colour(field_colour);
      },
      15, 0.1);
}

// From the title through the level title into the frame loop.
bool start_playing(XSession& x) {
  x.key("k");  // ends the title's wait
  pause_for(0.5);
  x.key("k");  // ends the level title's wait
  return playing(x);
}

struct Place {
  const char* name;
  const char* program;
  const char* probe;                      // for the probe build
  std::function<bool(XSession&)> reach;   // false when the place was not reached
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
         pause_for(0.3);
         return true;
       }},
      {"during a line input", TW_ERROR_PROBE, "prompt",
       [](XSession& x) {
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
      if (*place.probe) options.environment = {{"TW_PROBE", place.probe}};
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

// Where the head of a snake heading right on row `y` is.
std::optional<int> head_x_heading_right(const Image& page, int y) {
  const auto head = play_page::head_heading_right(page);
  if (!head || head->second != y) return std::nullopt;
  return head->first;
}

// Starts the program and plays: where the head of the snake is as it
// starts heading right on row 50, or nothing (with a screenshot kept).
std::optional<int> play_from_the_start(XSession& x, const std::string& name) {
  x.start_program(TW_PROGRAM);
  std::optional<int> head;
  if (x.wait_for_window("Untitled", 20) != 0 && start_playing(x)) head = head_x_heading_right(x.screenshot_page(), 50);
  if (!head) ADD_FAILURE() << "no snake heading right on row 50: " << keep_image(x.screenshot_page(), name);
  return head;
}

TEST(Pause, FreezesThePictureAndTheNextKeyOnlyResumes) {
  XSession x;
  const auto head = play_from_the_start(x, "pause");
  ASSERT_TRUE(head);

  x.key("Pause");
  pause_for(0.3);
  const Image paused = x.screenshot_page();
  pause_for(1.0);
  const ImageDiff frozen = compare_images(x.screenshot_page(), paused);
  EXPECT_FALSE(frozen) << describe(frozen);

  // The first "d" resumes and moves nothing; the two after it move the snake.
  x.key("d");
  x.key("d d");
  std::optional<int> now;
  EXPECT_TRUE(XSession::wait_until([&] { return (now = head_x_heading_right(x.screenshot_page(), 50)) == *head + 2; }, 5))
      << "head at " << now.value_or(-1) << ", started at " << *head;
  pause_for(0.5);
  EXPECT_EQ(head_x_heading_right(x.screenshot_page(), 50), *head + 2);
  x.key("ctrl+Pause");
  EXPECT_EQ(x.wait_exit(2).value_or(-1), 0);
}

// The head's place once it has stayed for a few frames: a paused game, or
// one still reading its keys, must not pass for one that has moved.
std::optional<int> settled_head(XSession& x, int want, double timeout_s = 5) {
  std::optional<int> now;
  XSession::wait_until([&] { return (now = head_x_heading_right(x.screenshot_page(), 50)) == want; }, timeout_s, 0.02);
  if (now != want) return now;
  pause_for(0.1);
  return head_x_heading_right(x.screenshot_page(), 50);
}

// Pause and two "d" sent in one burst, as fast as keys come: the pause
// must be seen before the first "d", which then only resumes.
TEST(Pause, KeysStraightAfterPauseOnlyResumeInTwentyRoundsOutOfTwenty) {
  XSession x;
  const auto start = play_from_the_start(x, "pause-rounds");
  ASSERT_TRUE(start);
  int moved_one = 0;
  for (int round = 1; round <= 20; ++round) {
    x.key("Pause d d", 0);
    const auto head = settled_head(x, *start + round);
    EXPECT_EQ(head.value_or(-1), *start + round) << "round " << round;
    if (head != *start + round) break;  // the rounds after would only repeat it
    ++moved_one;
  }
  EXPECT_EQ(moved_one, 20);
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
    pause_for(0.2);
    x.key("d");  // only resumes
    x.key("d");
    const int want = *start + round;
    EXPECT_EQ(settled_head(x, want).value_or(-1), want);
  }
  x.key("ctrl+Pause");
  EXPECT_EQ(x.wait_exit(2).value_or(-1), 0);
}

}  // namespace
