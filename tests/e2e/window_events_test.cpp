// The window layer in this process, on a real X server: the close message
// kept from FreeGLUT, Pause and Break from the second connection, and the
// lock states handed to the housekeeping thread.
#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/host/glut_window.h"
#include "platform/host/x11_events.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/xsession.h"

namespace {

// FreeGLUT ends the process with exit(0) when it destroys its last window;
// that must read as a failure here, not as a passing test binary.
bool inside_test = false;
void exit_inside_test() {
  if (inside_test) {
    std::fputs("the process exited in the middle of a window test\n", stderr);
    _exit(1);
  }
}

// One server, one runtime and one window for the whole suite: FreeGLUT can
// be initialised once per process.
class WindowEvents : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::atexit(exit_inside_test);
    session = new XSession;
    setenv("DISPLAY", session->display().c_str(), 1);
    sim = new SimRuntime;
    // Frames and shutdown stay out of it: only the window layer is looked at.
    sim->host().set_housekeeping(false);
    create_window();
    window = session->wait_for_window("Untitled", 10);
  }

  void SetUp() override {
    ASSERT_NE(window, 0u);
    inside_test = true;
    Control& c = rt().control;
    c.close_request = 0;
    c.pause_flag = 0;
    c.program_ended = 0;
    pump_until([] { LockStates s; return read_lock_states(s); });
    // The lock keys are the server's: the suite's tests share them.
    LockStates s{};
    read_lock_states(s);
    if (s.caps) session->key("Caps_Lock");
    if (s.num) session->key("Num_Lock");
    if (s.scroll) session->key("Scroll_Lock");
    pump_until([] { LockStates l{}; return read_lock_states(l) && !l.caps && !l.num && !l.scroll; });
  }

  void TearDown() override { inside_test = false; }

  // Runs FreeGLUT's loop (callbacks, the redisplay timer that polls the
  // second connection) until `done` holds; false after `timeout_s`.
  template <class Done>
  static bool pump_until(Done done, double timeout_s = 3) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < timeout_s) {
      glutMainLoopEvent();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  static void pump_for(double seconds) {
    pump_until([] { return false; }, seconds);
  }

  static LockStates locks() {
    LockStates s{};
    EXPECT_TRUE(read_lock_states(s));
    return s;
  }

  static inline XSession* session = nullptr;
  static inline SimRuntime* sim = nullptr;
  static inline unsigned long window = 0;
};

TEST_F(WindowEvents, CloseMessageRequestsCloseAndKeepsTheWindow) {
  session->close_window(window);
  EXPECT_TRUE(pump_until([] { return rt().control.close_request.load() != 0; }));
  EXPECT_EQ(rt().control.close_request.load(), 1u);
  EXPECT_EQ(rt().control.program_ended.load(), 0) << "a close is not an end key";
  // FreeGLUT never saw it: its window is still there and still its own.
  pump_for(0.3);
  EXPECT_NE(glutGetWindow(), 0);
  const auto g = session->window_geometry(window);
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->viewable);
}

TEST_F(WindowEvents, PauseAndBreakReachTheRuntime) {
  session->key_down("Pause");
  EXPECT_TRUE(pump_until([] { return key_held(key::pause); }));
  EXPECT_EQ(rt().control.pause_flag.load(), 1);
  session->key_up("Pause");
  EXPECT_TRUE(pump_until([] { return !key_held(key::pause); }));

  // Ctrl+Pause is Break, which ends the program. Its release must match its
  // press even though Ctrl goes up first.
  session->key_down("Control_L");
  session->key_down("Pause");
  EXPECT_TRUE(pump_until([] { return key_held(key::break_key); }));
  EXPECT_EQ(rt().control.program_ended.load(), 1);
  session->key_up("Control_L");
  session->key_up("Pause");
  EXPECT_TRUE(pump_until([] { return !key_held(key::break_key); }));
  EXPECT_FALSE(key_held(key::pause));
}

struct LockStep {
  const char* key;
  bool caps, num, scroll;
};

TEST_F(WindowEvents, LockStatesFollowTheLockKeys) {
  const LockStep steps[] = {
      {"Caps_Lock", true, false, false},   {"Num_Lock", true, true, false},
      {"Scroll_Lock", true, true, true},   {"Caps_Lock", false, true, true},
      {"Scroll_Lock", false, true, false}, {"Num_Lock", false, false, false},
  };
  for (const LockStep& s : steps) {
    session->key(s.key);
    const bool seen = pump_until([&] {
      LockStates l{};
      return read_lock_states(l) && l.caps == s.caps && l.num == s.num && l.scroll == s.scroll;
    });
    const LockStates l = locks();
    EXPECT_TRUE(seen) << "after " << s.key << ": caps " << l.caps << " num " << l.num << " scroll " << l.scroll;
  }
}

}  // namespace
