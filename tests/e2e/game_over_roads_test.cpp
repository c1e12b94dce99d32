// The roads out of the real game's last waits: its game-over prompt and the
// end statement after it. The snake has to starve first, which takes its
// real time (8500 frames of play, 142 s at 60 frames a second), so each of
// the two waits gets one road here; every road at both waits runs in the
// probe build (program_end_test.cpp), on the same runtime code.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/screen_text.h"
#include "tests/support/xsession.h"

namespace {

constexpr int fg = 15, bg = 120;  // the game-over screen's colours

// Plays until the snake has starved and the game-over prompt reads; then
// types `answer_keys` (if any), takes the road (xdotool keys, or the close
// message when empty) and checks the end.
void starve_then_take_the_road(const char* answer_keys, const char* road) {
  XSession x;
  x.start_program(TW_PROGRAM);
  const unsigned long window = x.wait_for_window("Untitled", 20);
  ASSERT_NE(window, 0u) << x.program_output();
  ASSERT_TRUE(screen_text::wait_for_row(x, 1, "TRUMBLEWICK", 15, 0, 10));
  x.key("q");
  ASSERT_TRUE(screen_text::wait_for_row(x, 9, "LEVEL 1", 15, 0, 5));
  x.key("q");
  // Left alone, the snake starves; a busy machine makes fewer frames a second.
  ASSERT_TRUE(XSession::wait_until(
      [&] { return screen_text::row(x.screenshot_page(), 1, fg, bg).rfind("SNAKE HAS DIED!", 0) == 0; }, 540, 1))
      << keep_image(x.screenshot_page(), "game-over-roads");
  ASSERT_TRUE(screen_text::wait_for_row(x, 2, "? ", fg, bg));
  if (*answer_keys) {
    x.key(answer_keys);
    ASSERT_TRUE(screen_text::wait_for_row(x, 25, "Press any key to continue", fg, bg));
  }
  ASSERT_TRUE(x.program_running());

  const auto sent = std::chrono::steady_clock::now();
  if (*road)
    x.key(road);
  else
    x.close_window(window);
  const auto code = x.wait_exit(5);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  EXPECT_EQ(code.value_or(-1), 0) << x.program_output();
  EXPECT_LT(took, 1.0) << "the process ended " << took << " s after";
}

// Two tests, not one table: each takes minutes and gets its own time limit.
TEST(GameOverRoads, ClosingTheWindowDuringThePromptEndsWithCodeZeroWithinASecond) {
  starve_then_take_the_road("", "");
}

TEST(GameOverRoads, AltF4DuringTheEndStatementsWaitEndsWithCodeZeroWithinASecond) {
  starve_then_take_the_road("n o Return", "alt+F4");
}

}  // namespace
