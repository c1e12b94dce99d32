// The prompt and the end statement in the real runtime under Xvfb, typed
// through the X server: the probe build prints the answer it got.
#include <gtest/gtest.h>

#include "tests/support/screen_text.h"
#include "tests/support/xsession.h"

namespace {

constexpr int fg = 15, bg = 1;

struct Typed {
  const char* keys;  // xdotool key names
  const char* answer;
};

TEST(Prompt, TheTypedLineIsTheAnswerThenAnyKeyEnds) {
  const Typed cases[] = {
      {"a b comma c Return", "abc"},
      {"quotedbl x comma y quotedbl Return", "x,y"},
      {"W o BackSpace x Tab Up F1 z Return", "Wx      z"},
  };
  for (const Typed& c : cases) {
    SCOPED_TRACE(c.keys);
    XSession x;
    ProgramOptions options;
    options.environment = {{"TW_PROBE", "prompt"}};
    x.start_program(TW_ERROR_PROBE, options);
    ASSERT_NE(x.wait_for_window("Untitled", 20), 0u) << x.program_output();
    ASSERT_TRUE(screen_text::wait_for_row(x, 2, "? ", fg, bg));
    x.key(c.keys);
    EXPECT_TRUE(screen_text::wait_for_row(x, 3, std::string("ANSWER ") + c.answer + " ", fg, bg))
        << keep_image(x.screenshot_page(), "prompt");
    EXPECT_TRUE(screen_text::wait_for_row(x, 25, "Press any key to continue", fg, bg));
    x.key("Shift_L");  // stores nothing, ends nothing
    EXPECT_FALSE(x.wait_exit(0.5).has_value()) << "a modifier key ended the wait";
    x.key("k");
    const auto code = x.wait_exit(1);
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_EQ(*code, 0) << x.program_output();
  }
}

}  // namespace
