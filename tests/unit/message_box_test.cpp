/*
 * Checks that show_message_box, with DISPLAY unset, writes caption and text to stderr and returns
 * no for yes/no buttons and ok for an ok button. NoDisplay unsets DISPLAY for its scope and
 * restores any earlier value when destroyed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/host/message_box.h"

namespace {

// No display for the duration of a test; the one it had comes back after.
class NoDisplay {
 public:
  NoDisplay() {
    if (const char* d = std::getenv("DISPLAY")) saved_ = d;
    unsetenv("DISPLAY");
  }
  ~NoDisplay() {
    if (saved_) setenv("DISPLAY", saved_->c_str(), 1);
  }

 private:
  // Empty when DISPLAY was not set, so the destructor leaves it unset.
  std::optional<std::string> saved_;
};

TEST(MessageBox, WithoutADisplayGoesToStderrAndAnswersTheSafeWay) {
  const struct {
    BoxButtons buttons;
    BoxAnswer answer;
  } cases[] = {{BoxButtons::yes_no, BoxAnswer::no}, {BoxButtons::ok, BoxAnswer::ok}};
  NoDisplay no_display;
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const BoxAnswer answer = show_message_box(
        "Unhandled Error #5", "Line: 709 (in main module)\nIllegal function call\nContinue?", c.buttons);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer);
    // The caption and the text each end with a line break in what goes to stderr.
    EXPECT_NE(said.find("Unhandled Error #5\nLine: 709 (in main module)\nIllegal function call\nContinue?\n"),
              std::string::npos)
        << said;
  }
}

}  // namespace
