#include <gtest/gtest.h>

#include <cfenv>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/game.h"
#include "game/game_state.h"
#include "game/statement.h"
#include "platform/control.h"
#include "platform/host/real_host.h"
#include "platform/housekeeping.h"
#include "platform/keyboard.h"
#include "platform/presentation.h"
#include "platform/text.h"
#include "tests/support/sim_fixture.h"
#include "tests/unit/failing_allocations.h"

namespace {

Control& words() { return rt().control; }

// Presses are (time in ms, key code); a code is pressed and released at once
// unless it is a modifier held from `hold` to `release`.
struct Press {
  double at;
  std::int32_t code;
};

struct PauseCase {
  const char* name;
  std::vector<Press> presses;
  std::vector<std::pair<double, std::int32_t>> held;  // (down at, code), released 5 ms later
  double resumes_at;
};

TEST(Pause, HoldsTheCheckUntilAnotherKeyWhichIsNotStored) {
  const PauseCase cases[] = {
      {"Pause then w", {{10, key::pause}, {200, 'w'}}, {}, 200},
      {"Pause twice then w", {{10, key::pause}, {120, key::pause}, {300, 'w'}}, {}, 300},
      {"Shift resumes", {{10, key::pause}, {150, key::left_shift}}, {}, 150},
      {"an arrow resumes", {{10, key::pause}, {90, key::up}}, {}, 90},
      // Ctrl is held from 6 to 11 ms around Num Lock; its release does not resume.
      {"Ctrl+Num Lock pauses", {{10, key::num_lock}, {250, 'a'}}, {{6, key::left_ctrl}}, 250},
  };
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimRuntime sim;
    set_screen_mode(13);
    for (const auto& [down, code] : c.held) {
      sim.host().at_ms(down, [code = code] { key_press(code); });
      sim.host().at_ms(down + 5, [code = code] { key_release(code); });
    }
    for (const Press& p : c.presses) sim.host().press_at(p.at, p.code);
    host().sleep_ms(20);
    ASSERT_EQ(words().pause_flag.load(), 1);
    ASSERT_NE(words().attention_flag.load(), 0);
    at(300);
    EXPECT_GE(sim.host().now_ms(), c.resumes_at);
    EXPECT_LT(sim.host().now_ms(), c.resumes_at + 11);
    EXPECT_EQ(words().pause_flag.load(), 0);
    EXPECT_EQ(read_key_string(), "") << "the resuming key is stored nowhere";
  }
}

TEST(Pause, ClosingTheWindowWhilePausedEndsWithCodeZero) {
  SimRuntime sim;
  set_screen_mode(13);
  sim.host().press_at(10, key::pause);
  sim.host().at_ms(500, [] { words().close_request.fetch_or(1); });
  const int code = sim.run([] {
    for (;;) {
      host().sleep_ms(5);
      at(650);
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_LT(sim.host().now_ms(), 600);
}

struct ErrorCase {
  const char* name;
  std::vector<std::int32_t> raised;
  const char* caption;
  const char* message;
};

TEST(RuntimeError, TheCheckAfterTheStatementShowsTheFirstError) {
  const ErrorCase cases[] = {
      {"illegal function call", {5}, "Unhandled Error #5", "Illegal function call"},
      {"code 0 counts as 5", {0}, "Unhandled Error #5", "Illegal function call"},
      {"a negative code counts as 5", {-3}, "Unhandled Error #5", "Illegal function call"},
      {"invalid handle", {258}, "Unhandled Error #258", "Invalid handle"},
      {"a code without a message", {7}, "Unhandled Error #7", "Unprintable error"},
      {"just below the critical range", {501}, "Unhandled Error #501", "Unprintable error"},
      {"just above the critical range", {519}, "Unhandled Error #519", "Unprintable error"},
      {"a second error is lost", {5, 258}, "Unhandled Error #5", "Illegal function call"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimRuntime sim;
    set_screen_mode(13);
    for (std::int32_t code : c.raised) raise_runtime_error(code);
    EXPECT_TRUE(error_pending());
    at(709);
    ASSERT_EQ(sim.host().boxes().size(), 1u);
    const ShownBox& box = sim.host().boxes()[0];
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.text, std::string("Line: 709 (in main module)\n") + c.message + "\nContinue?");
    EXPECT_EQ(box.buttons, BoxButtons::yes_no);
    EXPECT_FALSE(error_pending());
    at(710);
    EXPECT_EQ(sim.host().boxes().size(), 1u) << "the lost error never shows";
  }
}

TEST(RuntimeError, YesGoesOnWithTheNextStatementNoEndsWithCodeZero) {
  for (const BoxAnswer answer : {BoxAnswer::yes, BoxAnswer::no}) {
    SCOPED_TRACE(answer == BoxAnswer::yes ? "Yes" : "No");
    SimRuntime sim;
    set_screen_mode(13);
    sim.host().answer_boxes_with(answer);
    std::vector<int> ran;
    const int code = sim.run([&] {
      ran.push_back(708);
      raise_runtime_error(5); at(709);
      ran.push_back(710); at(710);
    });
    if (answer == BoxAnswer::yes) {
      EXPECT_EQ(code, -1) << "the body went on to its end";
      EXPECT_EQ(ran, (std::vector<int>{708, 710}));
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(ran, (std::vector<int>{708}));
      EXPECT_EQ(words().program_ended.load(), 1);
    }
  }
}

TEST(RuntimeError, BoxWithoutMemoryForItsTextsEndsWithTheInternalErrorCode) {
  SimRuntime sim;
  set_screen_mode(13);
  raise_runtime_error(5);
  const int code = sim.run([] {
    FailingAllocations no_memory;
    at(709);
  });
  EXPECT_EQ(code, critical_error_exit_code);
  EXPECT_TRUE(sim.host().boxes().empty());
}

struct CriticalCase {
  std::int32_t code;
  const char* caption;
  const char* text;
};

TEST(CriticalError, ShowsItsBoxAtOnceAndEndsWithTheInternalErrorCode) {
  const CriticalCase cases[] = {
      {11, "Critical Error", "Division by zero"},
      {502, "Critical Error #2", "Out of memory"},
      {516, "Critical Error #16", "Out of memory"},
      {517, "Critical Error #17", "Out of memory"},
      {518, "Critical Error #18", "Out of memory"},
  };
  for (const CriticalCase& c : cases) {
    SCOPED_TRACE(c.code);
    SimRuntime sim;
    set_screen_mode(13);
    bool went_on = false;
    const int code = sim.run([&] {
      raise_runtime_error(c.code);
      went_on = true;
    });
    EXPECT_EQ(code, critical_error_exit_code);
    EXPECT_FALSE(went_on);
    ASSERT_EQ(sim.host().boxes().size(), 1u);
    EXPECT_EQ(sim.host().boxes()[0].caption, c.caption);
    EXPECT_EQ(sim.host().boxes()[0].text, c.text);
    EXPECT_EQ(sim.host().boxes()[0].buttons, BoxButtons::ok);
  }
}

// Out of memory: the box itself finds none, and the process must end all the same.
TEST(CriticalError, EndsEvenWhenItsBoxCannotBeShown) {
  SimRuntime sim;
  set_screen_mode(13);
  const int code = sim.run([] {
    FailingAllocations no_memory;
    raise_runtime_error(503);
  });
  EXPECT_EQ(code, critical_error_exit_code);
  EXPECT_TRUE(sim.host().boxes().empty());
}

TEST(FloatTrap, TheHandlerIsTheProcesssOwn) {
  install_float_trap_handler();
  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGFPE, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, &float_trap_handler);
}

// In a death test's child: the real runtime on the real host, without a
// display, so that an error box goes to stderr.
Runtime& real_runtime_without_display() {
  unsetenv("DISPLAY");
  static RealHost real;
  static Runtime runtime;
  runtime.host = &real;
  install_runtime(&runtime);
  return runtime;
}

// A real trap, on the real host without a display: the box goes to stderr.
TEST(FloatTrapDeathTest, ADivisionByZeroEndsTheProcessWithTheInternalErrorCode) {
  EXPECT_EXIT(
      {
        real_runtime_without_display();
        install_float_trap_handler();
        feenableexcept(FE_DIVBYZERO);
        volatile double zero = 0;
        volatile double quotient = 1.0 / zero;
        (void)quotient;
        std::exit(0);
      },
      ::testing::ExitedWithCode(critical_error_exit_code), "Critical Error\nDivision by zero");
}

struct MemoryCase {
  const char* what;
  std::function<void()> work;  // runs on a thread of its own, memory running out
};

// Memory runs out where nothing handles it, on one of the program's threads,
// in the real runtime on the real host without a display (the box goes to
// stderr): the critical box, then the internal error code, not an abort.
// Each time a block as large as the one asked for cannot be had, while the
// box's short texts still can (a box without memory is the test above).
TEST(OutOfMemoryDeathTest, AnyThreadEndsWithTheCriticalBoxAndTheInternalErrorCode) {
  const MemoryCase cases[] = {
      {"the game's variables, on the game thread",
       [] {
         FailingAllocations no_memory(sizeof(GameVars));
         game_main();
       }},
      {"a string, on the game thread",
       [] {
         const std::size_t screenful = text_columns * text_rows;
         FailingAllocations no_memory(screenful);
         print_text(std::string(screenful, '*'), false);
       }},
      {"a frame slot, on the housekeeping thread",
       [] {
         FailingAllocations no_memory(page_bytes);
         housekeeping_pass();
       }},
  };
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          Runtime& runtime = real_runtime_without_display();
          install_out_of_memory_handler();
          runtime.presentation.auto_display_mode = 0;
          set_screen_mode(13);
          runtime.presentation.auto_display_mode = 1;  // frames from the housekeeping thread
          std::thread(c.work).join();
          std::exit(0);
        },
        ::testing::ExitedWithCode(critical_error_exit_code), "Critical Error #18\nOut of memory\n\\[OK\\]");
  }
}

}  // namespace
