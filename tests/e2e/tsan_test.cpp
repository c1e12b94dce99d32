// The ThreadSanitizer build of the real program under Xvfb: its four threads
// through start-up, steering, presentation changes, a pause and the close,
// and through a "? " prompt to the program's end, with not one report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "tests/e2e/play_page.h"
#include "tests/support/screen_text.h"
#include "tests/support/xsession.h"

#if defined(__SANITIZE_THREAD__)
#define TW_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TW_THREAD_SANITIZER 1
#endif
#endif

namespace {

// The reports TSan wrote to files named after `prefix`, one per process.
std::string reports(const std::string& dir, const std::string& prefix) {
  std::string all;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    std::ifstream in(entry.path());
    std::ostringstream text;
    text << in.rdbuf();
    all += "== " + name + "\n" + text.str();
  }
  return all;
}

// The program ends with _exit, so TSan's exit code never shows: its reports
// go to files instead, which the tests read.
std::pair<std::string, std::string> tsan_options(const XSession& x) {
  return {"TSAN_OPTIONS", "log_path=" + x.work_dir() + "/tsan halt_on_error=0 suppressions=" TW_SOURCE_DIR
                          "/tests/support/tsan.supp"};
}

TEST(Threads, TsanReportsNothingThroughPlayAndClose) {
#ifndef TW_THREAD_SANITIZER
  GTEST_SKIP() << "runs the ThreadSanitizer build of the program (build-tsan)";
#endif
  XSession x;
  ProgramOptions options;
  options.environment = {tsan_options(x)};
  const unsigned long window = play_page::start(x, options);
  ASSERT_NE(window, 0u) << x.program_output();
  ASSERT_EQ(play_page::reach_play(x, 20), "");

  x.key("d d d w a x");
  x.key("alt+Return alt+Return alt+Return alt+Return alt+Return");
  x.key("Pause");
  x.key("y");  // resumes
  x.key("d j g n");
  std::this_thread::sleep_for(std::chrono::seconds(2));  // a couple of seconds of frames
  x.close_window(window);

  const auto code = x.wait_exit(20);
  ASSERT_TRUE(code.has_value()) << "still running 20 s after the close message";
  EXPECT_EQ(*code, 0) << x.program_output();
  EXPECT_EQ(reports(x.work_dir(), "tsan"), "");
}

// The prompt draws its cursor and reprints its line on the page while the
// housekeeping thread makes frames from it. The probe build starts at the
// prompt, so the starving snake's minutes are not needed to reach one.
TEST(Threads, TsanReportsNothingThroughAPromptToTheEnd) {
#ifndef TW_THREAD_SANITIZER
  GTEST_SKIP() << "runs the ThreadSanitizer build of the program (build-tsan)";
#endif
  constexpr int fg = 15, bg = 1;  // the probe's colours
  XSession x;
  ProgramOptions options;
  options.environment = {tsan_options(x), {"TW_PROBE", "prompt"}};
  x.start_program(TW_ERROR_PROBE, options);
  ASSERT_NE(x.wait_for_window("Untitled", 20), 0u) << x.program_output();
  ASSERT_TRUE(screen_text::wait_for_row(x, 2, "? ", fg, bg, 20)) << x.program_output();

  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // frames of the page with its cursor
  x.key("a b c");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  x.key("BackSpace");  // the line reprinted
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  x.key("comma");  // refused: echoed, then reprinted away
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  x.key("d Return");
  EXPECT_TRUE(screen_text::wait_for_row(x, 3, "ANSWER abd ", fg, bg, 10))
      << keep_image(x.screenshot_page(), "tsan-prompt");
  ASSERT_TRUE(screen_text::wait_for_row(x, 25, "Press any key to continue", fg, bg, 10));
  x.key("k");

  const auto code = x.wait_exit(20);
  ASSERT_TRUE(code.has_value()) << "still running 20 s after the last key";
  EXPECT_EQ(*code, 0) << x.program_output();
  EXPECT_EQ(reports(x.work_dir(), "tsan"), "");
}

}  // namespace
