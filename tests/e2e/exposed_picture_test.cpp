// The picture of the real program when its window was hidden and comes
// back, on a bare X server: X keeps none of a window's pixels there, so the
// window must draw the frame it shows again, also while paused or while
// the game waits in the run-time error box, when no new frame comes.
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

void pause_for(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

constexpr Rgb cover_colour{255, 0, 255};  // in no picture of the game

// Waits until the whole screen is `want` again; empty then, else how it
// differed (the screenshot kept under `name`).
std::string wait_for_screen(XSession& x, const Image& want, const std::string& name, double timeout_s = 3) {
  Image got;
  ImageDiff diff;
  if (XSession::wait_until([&] { return !(diff = compare_images(got = x.screenshot(), want)); }, timeout_s, 0.05))
    return {};
  return name + ": " + describe(diff) + " (kept as " + keep_image(got, name) + ")";
}

// Covers `area` with another window until the screen shows it, then takes
// the cover away.
void cover_for_a_moment(XSession& x, Rect area) {
  const unsigned long cover = x.open_cover(area, cover_colour);
  const int cx = area.x + area.width / 2, cy = area.y + area.height / 2;
  EXPECT_TRUE(XSession::wait_until([&] { return x.screenshot().at(cx, cy) == cover_colour; }, 3))
      << "the cover was never seen";
  x.close_cover(cover);
}

struct Presentation {
  const char* name;
  int alt_enters;  // from the start: 0 full screen stretched, 4 the window at the page's size
  Rect window;     // where the window then lies on the 1280 x 800 screen
  Rect cover;      // a part of it and, windowed, of the screen beside it
};

struct Hiding {
  const char* name;
  std::function<void(XSession&, unsigned long window, Rect cover)> hide_and_show;
};

// Paused, the window is hidden in part or whole and shown again: the screen
// is the paused picture to the pixel, with no texture upload and no frame
// of play, and once it is back nothing is drawn again. The game is still
// paused: the first key only resumes, the next two move the snake.
TEST(ExposedPicture, PausedPictureComesBackWhenTheWindowIsShownAgain) {
  const Presentation presentations[] = {
      {"full screen", 0, {0, 0, 1280, 800}, {300, 200, 500, 300}},
      {"windowed", 4, {0, 0, 320, 200}, {160, 100, 400, 300}},
  };
  const Hiding hidings[] = {
      {"covered in part by another window",
       [](XSession& x, unsigned long, Rect cover) { cover_for_a_moment(x, cover); }},
      {"unmapped and mapped again",
       [](XSession& x, unsigned long window, Rect) {
         x.run_tool({"xdotool", "windowunmap", "--sync", std::to_string(window)});
         x.run_tool({"xdotool", "windowmap", "--sync", std::to_string(window)});
         // Unmapped, it lost the keyboard, and no window manager gives it back.
         x.focus_window(window);
       }},
  };
  for (const Presentation& p : presentations) {
    for (const Hiding& h : hidings) {
      SCOPED_TRACE(std::string(p.name) + ", " + h.name);
      XSession x;
      const std::string log = play_page::swap_log_of(x);
      ProgramOptions options;
      options.environment = play_page::logging_swaps(x);
      const unsigned long window = play_page::start(x, options);
      ASSERT_NE(window, 0u) << x.program_output();
      ASSERT_EQ(play_page::reach_play(x), "");
      for (int i = 0; i < p.alt_enters; ++i) x.key("alt+Return");
      const auto head_now = [&] { return play_page::head_heading_right(downsample(x.screenshot(), p.window)); };
      std::optional<play_page::Head> head;
      ASSERT_TRUE(XSession::wait_until(
          [&] {
            const auto g = x.window_geometry(window);
            return g && g->width == p.window.width && g->height == p.window.height && (head = head_now());
          },
          5))
          << "not in play " << p.name << "; " << keep_image(x.screenshot(), "exposed-start");

      x.key("Pause");
      ASSERT_EQ(wait_until_drawing_stops(log), "") << "after Pause";
      const Image paused = x.screenshot();
      const std::size_t at_pause = read_swap_log(log).size();
      pause_for(0.5);
      const GlEventCounts quiet = count_gl_events(read_swap_log(log), at_pause);
      EXPECT_EQ(quiet.swaps, 0) << "paused, nothing is drawn";

      h.hide_and_show(x, window, p.cover);
      EXPECT_EQ(wait_for_screen(x, paused, "exposed-paused"), "");
      const auto shown = read_swap_log(log);
      const GlEventCounts redraw = count_gl_events(shown, at_pause);
      std::printf("%s, %s: %d swaps and %d uploads while paused\n", p.name, h.name, redraw.swaps, redraw.uploads);
      EXPECT_EQ(redraw.uploads, 0) << "the texture already holds the picture";
      pause_for(0.5);
      EXPECT_EQ(count_gl_events(read_swap_log(log), shown.size()).swaps, 0) << "drawn again once, not on and on";
      EXPECT_EQ(wait_for_screen(x, paused, "exposed-still-paused", 0), "") << "still paused";

      x.key("d");  // only resumes
      x.key("d d n");
      EXPECT_EQ(play_page::wait_for_head(head_now, {head->first + 2, head->second + 1}), "");
      x.key("ctrl+Pause");
      EXPECT_EQ(x.wait_exit(2).value_or(-1), 0) << x.program_output();
    }
  }
}

// The game waits in the box and shows its frames by hand, so no frame comes
// meanwhile: covered and uncovered, the screen is as it was, box and all.
TEST(ExposedPicture, GameWindowBehindTheErrorBoxComesBackAfterACover) {
  XSession x;
  ProgramOptions options;
  options.environment = {{"TW_PROBE", "manual_error"}};
  x.start_program(TW_ERROR_PROBE, options);
  ASSERT_NE(x.wait_for_window("Untitled", 20), 0u) << x.program_output();
  const unsigned long box = x.wait_for_window("Unhandled Error #5", 10);
  ASSERT_NE(box, 0u) << x.program_output();
  ASSERT_TRUE(screen_text::wait_for_row(x, 1, "PROBE manual_error", 15, 1)) << "the page behind the box";
  // Full screen and the box both settled: the same screen twice.
  Image before;
  ASSERT_TRUE(XSession::wait_until(
      [&] {
        const Image first = x.screenshot();
        pause_for(0.2);
        return !compare_images(before = x.screenshot(), first);
      },
      5));
  const auto g = x.window_geometry(box);
  ASSERT_TRUE(g);
  // Over the page's text and a corner of the box, which raises itself.
  cover_for_a_moment(x, {0, 0, g->x + 40, g->y + 40});
  EXPECT_EQ(wait_for_screen(x, before, "exposed-error-box"), "");

  x.key("n");
  EXPECT_EQ(x.wait_exit(2).value_or(-1), 0) << x.program_output();
}

}  // namespace
