// The real program under Xvfb, from start-up to the window being closed:
// the window goes full screen stretched, the screen is the page scaled four
// times without filtering, keys end the title's and the level title's waits,
// and keys typed into the window steer the snake.
#include <gtest/gtest.h>

#include "tests/e2e/play_page.h"
#include "tests/support/xsession.h"

namespace {

using play_page::Snake;

void expect_full_screen(XSession& x, unsigned long window, const char* when) {
  const auto g = x.window_geometry(window);
  ASSERT_TRUE(g) << when;
  EXPECT_EQ(g->x, 0) << when;
  EXPECT_EQ(g->y, 0) << when;
  EXPECT_EQ(g->width, 1280) << when;
  EXPECT_EQ(g->height, 800) << when;
}

TEST(Spine, FullScreenPageAndSteering) {
  XSession x;
  const unsigned long window = play_page::start(x);
  ASSERT_NE(window, 0u) << "no window; program said:\n" << x.program_output();

  ASSERT_EQ(play_page::reach_play(x), "");
  expect_full_screen(x, window, "at start");
  Snake snake;  // rear end at (100, 50), heading right

  // Sampling can hide a filtered or shifted picture; the whole screen must
  // be the page with every pixel four times in each direction.
  const Image screen = x.screenshot();
  ASSERT_EQ(screen.width, 1280);
  ASSERT_EQ(screen.height, 800);
  const Rect all{0, 0, 1280, 800};
  const Image page = downsample(screen, all);
  const ImageDiff scaled = compare_scaled(screen, all, page);
  EXPECT_FALSE(scaled) << describe(scaled) << " (kept as " << keep_image(screen, "spine-screen") << ")";
  const ImageDiff play = play_page::compare_play(page, snake);
  EXPECT_FALSE(play) << describe(play) << " (kept as " << keep_image(page, "spine-page") << ")";

  // One pixel per key, each key read by the frame's key polling.
  x.key("d");
  snake.x = 101;
  EXPECT_EQ(play_page::wait_for_play(x, snake, "spine-after-d"), "");

  // "w" turns the snake up about its rear end and moves it one pixel.
  x.key("w");
  snake = {101, 49, 4};
  EXPECT_EQ(play_page::wait_for_play(x, snake, "spine-after-w"), "");
  expect_full_screen(x, window, "after steering");

  x.close_window(window);
  const auto code = x.wait_exit(5);
  ASSERT_TRUE(code.has_value()) << "still running 5 s after the close message";
  EXPECT_EQ(*code, 0) << x.program_output();
}

}  // namespace
