// The real program's text screens under Xvfb: the title waits for a key, the
// level title stands for 7 seconds or until a key, and play shows the two
// status lines. Each screenshot is compared with a page that the test paints
// from the font and the texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/play_page.h"
#include "tests/support/page_text.h"
#include "tests/support/xsession.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

Image image_of(const PageBytes& page) { return page_image(std::vector<std::uint8_t>(page.begin(), page.end())); }

PageBytes title_page() {
  PageBytes p;
  p.fill(0);
  paint_text(p, 1, 1, "TRUMBLEWICK", 15, 0);
  paint_text(p, 2, 1, "DON'T GET SNAKE HEALTH OVER 2000!!", 15, 0);
  paint_text(p, 6, 1, "PRESS ANY KEY TO START GAME", 15, 0);
  return p;
}

PageBytes level_one_page() {
  PageBytes p;
  p.fill(0);
  paint_text(p, 9, 1, "LEVEL 1", 15, 0);
  return p;
}

// Text rows 1 and 2 of the first frames of level 1: the status lines in 15 on
// 120, with the dropping's black pixel at (0, 0).
Image status_rows() {
  PageBytes p;
  p.fill(120);
  paint_text(p, 1, 1, "|| SCORE: 0  || POINTS NEEDED: 5000 ", 15, 120);
  paint_text(p, 2, 1, "||SNAKE HEALTH| FOOD: 650 | WATER: 100 ", 15, 120);
  p[0] = 0;
  Image rows(320, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 320; ++x) rows.at(x, y) = vga_colour(p[y * 320 + x]);
  return rows;
}

Image top_rows(const Image& page) {
  Image rows(320, 16);
  for (int y = 0; y < 16 && y < page.height; ++y)
    for (int x = 0; x < 320 && x < page.width; ++x) rows.at(x, y) = page.at(x, y);
  return rows;
}

class TextScreens : public ::testing::Test {
 protected:
  XSession x;
  unsigned long window = 0;
  Image last;

  void SetUp() override {
    window = play_page::start(x);
    ASSERT_NE(window, 0u) << "no window; program said:\n" << x.program_output();
  }

  bool shows(const Image& want) {
    last = x.screenshot_page();
    return !compare_images(last, want);
  }
  bool shows_status_rows() {
    last = x.screenshot_page();
    return !compare_images(top_rows(last), status_rows());
  }
  // Waits until the screen shows `want`; on failure says how and keeps the picture.
  std::string wait_for(const Image& want, const std::string& name, double timeout_s) {
    if (XSession::wait_until([&] { return shows(want); }, timeout_s, 0.02)) return {};
    return describe(compare_images(last, want)) + " (kept as " + keep_image(last, name) + ")";
  }
  std::string wait_for_play(const std::string& name, double timeout_s) {
    if (XSession::wait_until([&] { return shows_status_rows(); }, timeout_s, 0.02)) return {};
    return describe(compare_images(top_rows(last), status_rows())) + " (kept as " + keep_image(last, name) + ")";
  }

  void close_and_expect_exit_zero() {
    x.close_window(window);
    const auto code = x.wait_exit(5);
    ASSERT_TRUE(code.has_value()) << "still running 5 s after the close message";
    EXPECT_EQ(*code, 0) << x.program_output();
  }
};

// Screenshots take their time, more so on a busy machine, so the timings
// below are bounded by when a screenshot began and ended, not by when it
// was looked at.
TEST_F(TextScreens, TitleWaitsForAKeyThenLevelOneStandsSevenSecondsThenPlayShowsStatusLines) {
  const Image title = image_of(title_page());
  const Image level_one = image_of(level_one_page());
  ASSERT_EQ(wait_for(title, "title", 10), "");
  keep_image(last, "title-seen");
  // Nothing but a key ends the title.
  const auto title_seen = Clock::now();
  while (seconds_since(title_seen) < 2)
    ASSERT_TRUE(shows(title)) << "kept as " << keep_image(last, "title-later");

  x.key("q");
  const auto pressed = Clock::now();
  // Until 6.5 s after the key every picture is the title (the key not yet
  // taken) or the level title, and the level title is seen.
  int level_title_pictures = 0;
  for (;;) {
    last = x.screenshot_page();
    if (seconds_since(pressed) >= 6.5) break;
    const bool is_level_one = !compare_images(last, level_one);
    ASSERT_TRUE(is_level_one || (level_title_pictures == 0 && !compare_images(last, title)))
        << "kept as " << keep_image(last, "under-level-title");
    if (is_level_one && level_title_pictures++ == 0) keep_image(last, "level-1-seen");
  }
  EXPECT_GT(level_title_pictures, 0);

  ASSERT_EQ(wait_for_play("play", 6), "");
  std::printf("play seen %.2f s after the title's key (%d pictures of the level title)\n",
              seconds_since(pressed), level_title_pictures);
  keep_image(last, "play-seen");

  close_and_expect_exit_zero();
}

TEST_F(TextScreens, KeyUnderTheLevelTitleStartsPlayAtOnce) {
  ASSERT_EQ(wait_for(image_of(title_page()), "title", 10), "");
  x.key("q");
  const auto title_key = Clock::now();
  ASSERT_EQ(wait_for(image_of(level_one_page()), "level-1", 3), "");
  x.key("q");
  const double second_key = seconds_since(title_key);
  ASSERT_EQ(wait_for_play("play-after-key", 3), "");
  const double play_seen = seconds_since(title_key);
  std::printf("second key %.2f s after the first, play seen at %.2f s\n", second_key, play_seen);
  // Without the key the level title would stand until 7 s after the first.
  EXPECT_LT(play_seen, 6.5);
  close_and_expect_exit_zero();
}

}  // namespace
