// The error boxes of the real runtime under Xvfb, raised by the probe build
// (the real entry, runtime and window with a game that errs on purpose).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/screen_text.h"
#include "tests/support/xsession.h"

namespace {

constexpr int fg = 15, bg = 1;  // the probe's colours

unsigned long start_probe(XSession& x, const std::string& probe, const char* preload = nullptr) {
  ProgramOptions options;
  options.environment = {{"TW_PROBE", probe}};
  if (preload) options.environment.emplace_back("LD_PRELOAD", preload);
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

// What an answer does: the next statement runs, the program ends, or the
// box stays as it was.
enum class Outcome { goes_on, ends, nothing };

struct Answer {
  const char* name;
  std::function<void(XSession&, unsigned long box, const WindowGeometry&)> give;
  Outcome outcome;
};

// The buttons sit side by side, centred in the box's bottom band: Yes left
// of the middle, No right of it.
void click_button(XSession& x, const WindowGeometry& g, bool yes) {
  x.click(g.x + g.width / 2 + (yes ? -44 : 44), g.y + g.height - 29);
}

// Only Yes and No answer the question, by their keys, their buttons or Enter
// on the button that has the focus; Escape and the box's close do nothing.
TEST(ErrorBox, ShowsTheErrorAndOnlyYesOrNoAnswers) {
  const Answer answers[] = {
      {"y", [](XSession& x, unsigned long, const WindowGeometry&) { x.key("y"); }, Outcome::goes_on},
      {"Enter takes the first button", [](XSession& x, unsigned long, const WindowGeometry&) { x.key("Return"); },
       Outcome::goes_on},
      {"n", [](XSession& x, unsigned long, const WindowGeometry&) { x.key("n"); }, Outcome::ends},
      {"Tab moves to No", [](XSession& x, unsigned long, const WindowGeometry&) { x.key("Tab Return"); },
       Outcome::ends},
      {"Tab twice comes back to Yes",
       [](XSession& x, unsigned long, const WindowGeometry&) { x.key("Tab Tab Return"); }, Outcome::goes_on},
      {"a click on No", [](XSession& x, unsigned long, const WindowGeometry& g) { click_button(x, g, false); },
       Outcome::ends},
      {"a click on Yes", [](XSession& x, unsigned long, const WindowGeometry& g) { click_button(x, g, true); },
       Outcome::goes_on},
      {"Escape", [](XSession& x, unsigned long, const WindowGeometry&) { x.key("Escape"); }, Outcome::nothing},
      {"the box's close", [](XSession& x, unsigned long box, const WindowGeometry&) { x.close_window(box); },
       Outcome::nothing},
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

    // No window manager here, so the box draws its caption in a strip of its own;
    // it draws once it is shown.
    Image shot;
    long strip = 0, text = 0;
    EXPECT_TRUE(XSession::wait_until(
        [&] {
          shot = x.screenshot();
          strip = count_colour(shot, *g, {0x0a, 0x24, 0x6a}, 0, 16);
          text = count_colour(shot, *g, {0, 0, 0}, 20, g->height);
          return strip > g->width * 8 && text > 300;
        },
        5))
        << strip << " pixels of the title strip, " << text << " of text and buttons; see "
        << keep_image(shot, "error-box");
    EXPECT_TRUE(screen_text::wait_for_row(x, 1, "PROBE error", fg, bg)) << "the page stays behind the box";

    // Modal: the box takes the keyboard back from the game window.
    x.focus_window(window);
    unsigned long focus = 0;
    ASSERT_TRUE(XSession::wait_until([&] { return (focus = x.focused_window()) == box; }, 5))
        << "the keyboard is with window " << focus << ", not the box";
    a.give(x, box, *g);
    if (a.outcome == Outcome::nothing) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      ASSERT_TRUE(x.program_running()) << x.program_output();
      const auto still = x.window_geometry(box);
      EXPECT_TRUE(still && still->viewable) << "the box is still there";
      EXPECT_FALSE(screen_text::wait_for_row(x, 2, "GOING ON", fg, bg, 0.2)) << "the next statement ran";
      // The question still waits for its answer, and takes it.
      x.key("y");
    }
    if (a.outcome != Outcome::ends) {
      EXPECT_TRUE(screen_text::wait_for_row(x, 2, "GOING ON", fg, bg)) << "the next statement ran";
      EXPECT_TRUE(screen_text::wait_for_row(x, 25, "Press any key to continue", fg, bg));
      std::size_t boxes = 0;
      EXPECT_TRUE(XSession::wait_until([&] { return (boxes = x.find_windows("Unhandled Error #5").size()) == 0; }, 5))
          << "the box is gone: " << boxes << " windows of that name";
      x.key("k");
    }
    const auto code = x.wait_exit(a.outcome == Outcome::ends ? 1 : 2);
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
  const char* dismissed_by;
  std::function<void(XSession&, unsigned long box)> dismiss;
  const char* preload = nullptr;  // a library the probe needs
};

// A box with only OK is dismissed by OK, Enter, Escape or its close, and the
// process then ends. Memory that has run out everywhere (every allocation
// after the failure fails, on every thread, but for memory given back) still
// shows its box: the texts, the X connection and the window need some.
TEST(CriticalErrorBox, OkEndsTheProcessWithTheInternalErrorCode) {
  const Critical cases[] = {
      {"trap", "Critical Error", "Enter", [](XSession& x, unsigned long) { x.key("Return"); }},
      {"memory", "Critical Error #16", "Enter", [](XSession& x, unsigned long) { x.key("Return"); }},
      {"memory", "Critical Error #16", "Escape", [](XSession& x, unsigned long) { x.key("Escape"); }},
      {"memory", "Critical Error #16", "its close", [](XSession& x, unsigned long box) { x.close_window(box); }},
      {"memory-game", "Critical Error #18", "Enter", [](XSession& x, unsigned long) { x.key("Return"); }},
      {"memory-housekeeping", "Critical Error #18", "Enter", [](XSession& x, unsigned long) { x.key("Return"); }},
      {"memory-exhausted", "Critical Error #18", "Enter", [](XSession& x, unsigned long) { x.key("Return"); },
       TW_MEMORY_LIMIT},
  };
  for (const Critical& c : cases) {
    SCOPED_TRACE(std::string(c.probe) + ", dismissed by " + c.dismissed_by);
    XSession x;
    ASSERT_NE(start_probe(x, c.probe, c.preload), 0u) << x.program_output();
    const unsigned long box = x.wait_for_window(c.caption, 10);
    ASSERT_NE(box, 0u) << x.program_output();
    c.dismiss(x, box);
    const auto code = x.wait_exit(1);
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_EQ(*code, 70) << x.program_output();
  }
}

}  // namespace
