// The error boxes of the real runtime under Xvfb, raised by the probe build
// (the real entry, runtime and window with a game that errs on purpose).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/e2e/screen_text.h"
#include "tests/support/xsession.h"

namespace {

constexpr int fg = 15, bg = 1;  // the probe's colours

unsigned long start_probe(XSession& x, const std::string& probe) {
  ProgramOptions options;
  options.environment = {{"TW_PROBE", probe}};
  x.start_program(TW_ERROR_PROBE, options);
  return x.wait_for_window("Untitled", 20);
}

// Pixels of the screenshot inside the box that have this colour.
long count_colour(const Image& shot, const WindowGeometry& g, Rgb colour, int from_y, int to_y) {
  long n = 0;
  for (int y = g.y + from_y; y < g.y + to_y; ++y)
    for (int x = g.x; x < g.x + g.width; ++x)
      if (shot.at(x, y) == colour) ++n;
  return n;
}

struct Answer {
  const char* name;
  std::function<void(XSession&, const WindowGeometry&)> give;
  bool yes;
};

// The buttons sit side by side, centred in the box's bottom band: Yes left
// of the middle, No right of it.
void click_button(XSession& x, const WindowGeometry& g, bool yes) {
  x.click(g.x + g.width / 2 + (yes ? -44 : 44), g.y + g.height - 29);
}

TEST(ErrorBox, ShowsTheErrorAndTakesTheAnswerByKeyOrMouse) {
  const Answer answers[] = {
      {"y", [](XSession& x, const WindowGeometry&) { x.key("y"); }, true},
      {"Enter takes the first button", [](XSession& x, const WindowGeometry&) { x.key("Return"); }, true},
      {"n", [](XSession& x, const WindowGeometry&) { x.key("n"); }, false},
      {"Escape", [](XSession& x, const WindowGeometry&) { x.key("Escape"); }, false},
      {"Tab moves to No", [](XSession& x, const WindowGeometry&) { x.key("Tab Return"); }, false},
      {"a click on No", [](XSession& x, const WindowGeometry& g) { click_button(x, g, false); }, false},
      {"a click on Yes", [](XSession& x, const WindowGeometry& g) { click_button(x, g, true); }, true},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.name);
    XSession x;
    const unsigned long window = start_probe(x, "error");
    ASSERT_NE(window, 0u) << x.program_output();
    const unsigned long box = x.wait_for_window("Unhandled Error #5", 10);
    ASSERT_NE(box, 0u) << x.program_output();
    const auto g = x.window_geometry(box);
    ASSERT_TRUE(g);

    // No window manager here, so the box draws its caption in a strip of its own.
    const Image shot = x.screenshot();
    const std::string kept = keep_image(shot, "error-box");
    EXPECT_GT(count_colour(shot, *g, {0x0a, 0x24, 0x6a}, 0, 16), g->width * 8) << "title strip, see " << kept;
    EXPECT_GT(count_colour(shot, *g, {0, 0, 0}, 20, g->height), 300) << "text and buttons, see " << kept;
    EXPECT_TRUE(screen_text::wait_for_row(x, 1, "PROBE error", fg, bg)) << "the page stays behind the box";

    // Modal: the box takes the keyboard back from the game window.
    x.focus_window(window);
    a.give(x, *g);
    if (a.yes) {
      EXPECT_TRUE(screen_text::wait_for_row(x, 2, "GOING ON", fg, bg)) << "the next statement ran";
      EXPECT_TRUE(screen_text::wait_for_row(x, 25, "Press any key to continue", fg, bg));
      EXPECT_TRUE(x.find_windows("Unhandled Error #5").empty()) << "the box is gone";
      x.key("k");
    }
    const auto code = x.wait_exit(a.yes ? 2 : 1);
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_EQ(*code, 0) << x.program_output();
  }
}

// The box holds the shutdown: the window is asked to close while the box is
// open, and the program ends only after the answer.
TEST(ErrorBox, AClosedWindowWaitsForTheAnswer) {
  XSession x;
  const unsigned long window = start_probe(x, "error");
  ASSERT_NE(window, 0u) << x.program_output();
  ASSERT_NE(x.wait_for_window("Unhandled Error #5", 10), 0u) << x.program_output();
  x.close_window(window);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(x.program_running());
  const auto g = x.window_geometry(window);
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->viewable) << "the window stays until the process ends";
  x.key("y");
  const auto code = x.wait_exit(1);
  ASSERT_TRUE(code.has_value()) << "still running after Yes";
  EXPECT_EQ(*code, 0) << x.program_output();
}

struct Critical {
  const char* probe;
  const char* caption;
};

TEST(CriticalErrorBox, OkEndsTheProcessWithTheInternalErrorCode) {
  const Critical cases[] = {{"trap", "Critical Error"},
                            {"memory", "Critical Error #16"},
                            {"memory-game", "Critical Error #18"},
                            {"memory-housekeeping", "Critical Error #18"}};
  for (const Critical& c : cases) {
    SCOPED_TRACE(c.probe);
    XSession x;
    ASSERT_NE(start_probe(x, c.probe), 0u) << x.program_output();
    ASSERT_NE(x.wait_for_window(c.caption, 10), 0u) << x.program_output();
    x.key("Return");
    const auto code = x.wait_exit(1);
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_EQ(*code, 70) << x.program_output();
  }
}

}  // namespace
