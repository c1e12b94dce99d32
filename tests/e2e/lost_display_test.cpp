// The X server killed under the running program: the process ends at once
// with exit code 1 and one line on stderr, whichever of its connections
// notices first, the window's or the error box's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "tests/e2e/play_page.h"
#include "tests/support/xsession.h"

namespace {

struct Place {
  const char* name;
  const char* program;
  const char* probe;                     // for the probe build
  std::function<bool(XSession&)> reach;  // false when the place was not reached
};

bool start_playing(XSession& x) { return play_page::reach_play(x, 10).empty(); }

TEST(LostDisplay, TheProcessEndsAtOnceWithCodeOneAndOneLine) {
  const Place places[] = {
      {"during play", TW_PROGRAM, "", start_playing},
      {"with the error box open", TW_ERROR_PROBE, "error",
       [](XSession& x) { return x.wait_for_window("Unhandled Error #5", 10) != 0; }},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    XSession x;
    ProgramOptions options;
    if (*place.probe) options.environment = {{"TW_PROBE", place.probe}};
    x.start_program(place.program, options);
    if (x.wait_for_window("Untitled", 20) == 0 || !place.reach(x) || !x.program_running()) {
      ADD_FAILURE() << "never got there; " << keep_image(x.screenshot_page(), "lost-display") << "\n"
                    << x.program_output();
      continue;
    }
    const std::string before = x.program_output();

    const auto killed = std::chrono::steady_clock::now();
    x.kill_server();
    // Waited for longer than allowed, so that a slow end shows its time.
    const auto code = x.wait_exit(5.0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    const std::string said = x.program_output().substr(before.size());
    EXPECT_EQ(code.value_or(-1), 1) << said;
    EXPECT_LT(took, 1.0) << "the process ended " << took << " s after";
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("lost the connection to the X display"), std::string::npos) << said;
    std::printf("%s: ended %.3f s after the server with code %d, saying: %s", place.name, took, code.value_or(-1),
                said.c_str());
  }
}

}  // namespace
