// The ThreadSanitizer build of the real program under Xvfb: its four threads
// through start-up, steering, presentation changes, a pause and the close,
// with not one report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/e2e/play_page.h"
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

TEST(Threads, TsanReportsNothingThroughPlayAndClose) {
#ifndef TW_THREAD_SANITIZER
  GTEST_SKIP() << "runs the ThreadSanitizer build of the program (build-tsan)";
#endif
  XSession x;
  ProgramOptions options;
  // The program ends with _exit, so TSan's exit code never shows: its
  // reports go to files instead, which this test reads.
  options.environment = {
      {"TSAN_OPTIONS", "log_path=" + x.work_dir() + "/tsan halt_on_error=0 suppressions=" TW_SOURCE_DIR
                       "/tests/support/tsan.supp"}};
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

}  // namespace
