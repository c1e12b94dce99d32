// The real program's window: the ways of closing it, and displays on which
// its display mode is not possible.
#include <gtest/gtest.h>

#include "tests/e2e/play_page.h"
#include "tests/support/xsession.h"

namespace {

struct EndingRoad {
  const char* name;
  const char* keys;  // empty: the close message of the window manager
};

TEST(Window, ClosingEndsTheProgramWithExitCodeZero) {
  const EndingRoad roads[] = {
      {"close message", ""},
      {"Break", "ctrl+Pause"},
      {"Alt+F4", "alt+F4"},
  };
  for (const EndingRoad& road : roads) {
    SCOPED_TRACE(road.name);
    XSession x;
    const unsigned long window = play_page::start(x);
    ASSERT_NE(window, 0u) << x.program_output();
    // The window takes keys once its title shows; it is shown a little
    // before that. The close message is sent at once: one that comes before
    // the window listens for it must count too.
    if (*road.keys) {
      ASSERT_EQ(play_page::wait_for(x, play_page::title(), "closing-title", 10), "");
      x.key(road.keys);
    } else {
      x.close_window(window);
    }
    const auto code = x.wait_exit(3);
    ASSERT_TRUE(code.has_value()) << "still running 3 s later";
    EXPECT_EQ(*code, 0) << x.program_output();
  }
}

struct ImpossibleDisplay {
  const char* what;
  const char* screen;
  std::vector<std::string> server_args;
};

TEST(Window, DisplayModeNotPossibleExitsWithCodeOne) {
  const ImpossibleDisplay displays[] = {
      // No OpenGL on the display at all.
      {"server without GLX", "1280x800x24", {"-extension", "GLX"}},
  };
  for (const auto& d : displays) {
    SCOPED_TRACE(d.what);
    XSession x(d.screen, d.server_args);
    x.start_program(TW_PROGRAM);
    // Looked for all the while it runs: once it has ended, the server takes
    // its windows away in its own time.
    bool shown = false;
    const bool ended = XSession::wait_until(
        [&] {
          shown = shown || !x.find_windows("Untitled").empty();
          return !x.program_running();
        },
        10, 0.01);
    ASSERT_TRUE(ended) << "still running";
    EXPECT_EQ(x.wait_exit(0).value_or(-1), 1) << x.program_output();
    EXPECT_FALSE(shown) << "nothing is shown";
  }
}

// A 15-bit screen offers no multisampled visual; the window asks for none.
TEST(Window, FifteenBitScreenWithoutMultisamplingShowsTheWindow) {
  XSession x("1280x800x15");
  x.start_program(TW_PROGRAM);
  EXPECT_NE(x.wait_for_window("Untitled", 10), 0u) << x.program_output();
  EXPECT_FALSE(x.wait_exit(1).has_value()) << "it ended: " << x.program_output();
}

}  // namespace
