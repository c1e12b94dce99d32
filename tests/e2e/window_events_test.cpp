// The window layer in this process, on a real X server: the close message
// kept from FreeGLUT, and every key taken from FreeGLUT's connection in the
// order the server sent it, translated from the key and its modifiers
// whatever byte X11 makes of it, with the record of held keys following the
// keyboard focus.
#include <GL/freeglut.h>
#include <gtest/gtest.h>
// After GoogleTest, whose names the X headers' macros would take.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
    pump_for(0.05);
    bring_in_events();
    drain();
  }

  void TearDown() override { inside_test = false; }

  // Runs FreeGLUT's loop (its callbacks and the redisplay timer) until
  // `done` holds; false after `timeout_s`.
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

  // A round trip on the window's connection brings in every event the
  // server sent it so far, and the hook turns them into key presses as they
  // arrive; catching up then hands on those that waited for a new keymap,
  // as the window's redisplay timer does a frame later.
  static void bring_in_events() {
    XSync(glXGetCurrentDisplay(), False);
    catch_up_keys();
  }

  static std::vector<std::string> drain() {
    std::vector<std::string> out;
    for (std::string k; !(k = read_key_string()).empty();) out.push_back(k);
    return out;
  }

  // Keys typed into the window, each read back once they are all in.
  static std::vector<std::string> typed(const std::string& keys, int delay_ms = 30) {
    session->key(keys, delay_ms);  // xdotool's own closing sync had the server take its keys
    bring_in_events();
    return drain();
  }

  // Keys by keycode, as the keyboard sends them: each chord's keys go down
  // in order and up in reverse, read back once they are all in.
  static std::vector<std::string> typed_keycodes(const std::vector<std::vector<unsigned>>& chords) {
    Display* d = glXGetCurrentDisplay();
    for (const auto& chord : chords) {
      for (unsigned kc : chord) XTestFakeKeyEvent(d, kc, True, 0);
      for (auto kc = chord.rbegin(); kc != chord.rend(); ++kc) XTestFakeKeyEvent(d, *kc, False, 0);
    }
    bring_in_events();
    return drain();
  }

  // A layout as setxkbmap sets it, with a group locked; undone when the
  // test ends, as the server is shared.
  static void use_layout(const std::string& layout, int group = 0, const std::string& option = "") {
    session->set_layout(layout, {"", option});  // the empty option clears the ones set before
    session->lock_group(group);
  }
  struct UsLayoutAfterwards {
    ~UsLayoutAfterwards() { use_layout("us"); }
  };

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

using Keys = std::vector<std::string>;

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

TEST_F(WindowEvents, LockKeysArePressesAndCtrlNumLockPausesHoweverQuick) {
  for (const char* lock : {"Caps_Lock", "Num_Lock", "Scroll_Lock", "Caps_Lock", "Num_Lock", "Scroll_Lock"}) {
    SCOPED_TRACE(lock);
    rt().keyboard.key_event_flag = false;
    EXPECT_EQ(typed(lock), Keys{});
    EXPECT_TRUE(rt().keyboard.key_event_flag);
  }
  // One burst: Ctrl and Num Lock pressed and released within a millisecond or so.
  session->key("ctrl+Num_Lock", 0);
  EXPECT_TRUE(pump_until([] { return rt().control.pause_flag.load() == 1; }));
  EXPECT_EQ(typed("a"), Keys{});
  EXPECT_EQ(rt().control.pause_flag.load(), 0);
}

TEST_F(WindowEvents, KeysStraightAfterPauseComeAfterIt) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(typed("Pause d d", 0), Keys{"d"}) << "the first d only resumes";
    EXPECT_EQ(rt().control.pause_flag.load(), 0);
  }
  // And a key just before Pause is stored before it pauses.
  EXPECT_EQ(typed("w Pause", 0), Keys{"w"});
  EXPECT_EQ(rt().control.pause_flag.load(), 1);
  EXPECT_EQ(typed("d"), Keys{});
}

TEST_F(WindowEvents, ModifiersFollowTheKeyboardAcrossAFocusChange) {
  // Alt goes down here and up while the window has no focus.
  session->key_down("Alt_L");
  ASSERT_TRUE(pump_until([] { return key_held(key::left_alt); }));
  session->focus_window(None);
  EXPECT_TRUE(pump_until([] { return !key_held(key::left_alt); })) << "released as the focus went";
  session->key_up("Alt_L");
  session->focus_window(window);
  bring_in_events();
  EXPECT_FALSE(key_held(key::left_alt));
  EXPECT_EQ(typed("d"), Keys{"d"}) << "a letter, not Alt+D";

  // Ctrl goes down elsewhere and is still down when the focus comes back.
  session->focus_window(None);
  session->key_down("Control_L");
  bring_in_events();
  EXPECT_FALSE(key_held(key::left_ctrl));
  session->focus_window(window);
  EXPECT_TRUE(pump_until([] { return key_held(key::left_ctrl); }));
  EXPECT_EQ(typed("a"), Keys{bytes({1})}) << "Ctrl+A";
  session->key_up("Control_L");
  EXPECT_TRUE(pump_until([] { return !key_held(key::left_ctrl); }));
  EXPECT_EQ(typed("a"), Keys{"a"});
}

// A chord as xdotool names it, what X11 makes of it (the byte that
// XLookupString types, -1 for none, and the keysym), and what the key
// buffer then holds.
struct ChordCase {
  const char* chord;
  unsigned state;
  const char* key;  // the keysym name of the key pressed
  int x11_byte;
  const char* x11_keysym;
  std::string stored;  // "" for nothing
};

TEST_F(WindowEvents, KeysAreTranslatedFromTheKeyAndItsModifiersWhateverByteX11Makes) {
  const ChordCase cases[] = {
      {"a", 0, "a", 'a', "a", "a"},
      {"shift+a", ShiftMask, "a", 'A', "A", "A"},
      {"ctrl+a", ControlMask, "a", 1, "a", bytes({1})},
      {"ctrl+shift+z", ControlMask | ShiftMask, "z", 26, "Z", bytes({26})},
      {"alt+a", Mod1Mask, "a", 'a', "a", bytes({0, 30})},
      {"alt+1", Mod1Mask, "1", '1', "1", bytes({0, 2})},
      {"alt+0", Mod1Mask, "0", '0', "0", bytes({0, 11})},
      {"Return", 0, "Return", 13, "Return", bytes({13})},
      {"ctrl+Return", ControlMask, "Return", 13, "Return", bytes({10})},
      {"ctrl+2", ControlMask, "2", 0, "2", ""},
      {"ctrl+shift+2", ControlMask | ShiftMask, "2", 0, "at", ""},
      {"ctrl+space", ControlMask, "space", 0, "space", " "},
      {"ctrl+3", ControlMask, "3", 27, "3", ""},
      {"ctrl+5", ControlMask, "5", 29, "5", ""},
      {"ctrl+7", ControlMask, "7", 31, "7", ""},
      {"ctrl+8", ControlMask, "8", 127, "8", ""},
      {"ctrl+slash", ControlMask, "slash", 31, "slash", ""},
      {"ctrl+bracketleft", ControlMask, "bracketleft", 27, "bracketleft", bytes({27})},
      {"ctrl+minus", ControlMask, "minus", '-', "minus", bytes({31})},
      {"BackSpace", 0, "BackSpace", 8, "BackSpace", bytes({8})},
      {"ctrl+BackSpace", ControlMask, "BackSpace", 8, "BackSpace", bytes({127})},
      {"alt+BackSpace", Mod1Mask, "BackSpace", 8, "BackSpace", bytes({0, 14})},
      {"Tab", 0, "Tab", 9, "Tab", bytes({9})},
      {"shift+Tab", ShiftMask, "Tab", -1, "ISO_Left_Tab", bytes({0, 15})},
      {"alt+Tab", Mod1Mask, "Tab", 9, "Tab", ""},
      {"Escape", 0, "Escape", 27, "Escape", bytes({27})},
      {"alt+Escape", Mod1Mask, "Escape", 27, "Escape", ""},
      {"Delete", 0, "Delete", 127, "Delete", bytes({0, 83})},
      {"Up", 0, "Up", -1, "Up", bytes({0, 72})},
      {"ctrl+Up", ControlMask, "Up", -1, "Up", bytes({0, 141})},
      {"alt+Down", Mod1Mask, "Down", -1, "Down", bytes({0, 160})},
      {"F1", 0, "F1", -1, "F1", bytes({0, 59})},
      {"shift+F1", ShiftMask, "F1", -1, "F1", bytes({0, 84})},
      {"F12", 0, "F12", -1, "F12", bytes({0, 134})},
  };
  Display* d = XOpenDisplay(session->display().c_str());
  ASSERT_NE(d, nullptr);
  for (const ChordCase& c : cases) {
    SCOPED_TRACE(c.chord);
    // What X11 delivers for the chord: the event a client gets, looked up.
    XKeyEvent e{};
    e.type = KeyPress;
    e.display = d;
    e.window = e.root = DefaultRootWindow(d);
    e.state = c.state;
    e.keycode = XKeysymToKeycode(d, XStringToKeysym(c.key));
    ASSERT_NE(e.keycode, 0u);
    char text[8] = {};
    KeySym sym = NoSymbol;
    const int n = XLookupString(&e, text, sizeof text, &sym, nullptr);
    EXPECT_EQ(n > 0 ? static_cast<unsigned char>(text[0]) : -1, c.x11_byte);
    EXPECT_STREQ(XKeysymToString(sym), c.x11_keysym);
    // What the runtime stores for the same chord typed into the window.
    EXPECT_EQ(typed(c.chord), c.stored.empty() ? Keys{} : Keys{c.stored});
  }
  XCloseDisplay(d);
}

// Keycodes of the usual PC keyboard: the keys at the places of US y, z, q,
// 7 and a, right Alt (AltGr where the layout has one), Caps Lock and the
// left Ctrl.
enum : unsigned { kc_y = 29, kc_z = 52, kc_q = 24, kc_7 = 16, kc_a = 38, kc_right_alt = 108, kc_caps_lock = 66,
                  kc_left_ctrl = 37 };

struct LayoutStep {
  const char* layout;
  int group;
  std::vector<std::vector<unsigned>> chords;
  Keys read;
};

TEST_F(WindowEvents, KeysFollowTheLayoutAndItsGroupChangedWhileRunning) {
  UsLayoutAfterwards restore;
  // Each step changes the keymap or the group and types at once: the first
  // key already follows the change.
  const LayoutStep steps[] = {
      {"us", 0, {{kc_y}, {kc_z}, {kc_right_alt, kc_q}}, {"y", "z", bytes({0, 16})}},
      {"de", 0, {{kc_y}, {kc_z}, {kc_right_alt, kc_q}, {kc_right_alt, kc_7}}, {"z", "y", "@", "{"}},
      {"us,de", 1, {{kc_y}, {kc_z}}, {"z", "y"}},
      {"us,de", 0, {{kc_y}, {kc_z}}, {"y", "z"}},
      {"ru,us", 0, {{kc_y}, {kc_z}}, {}},  // Cyrillic: no character the key buffer holds
      {"ru,us", 1, {{kc_y}, {kc_z}}, {"y", "z"}},
      {"us", 0, {{kc_y}, {kc_z}}, {"y", "z"}},
  };
  for (const LayoutStep& step : steps) {
    SCOPED_TRACE(std::string(step.layout) + ", group " + std::to_string(step.group));
    use_layout(step.layout, step.group);
    EXPECT_EQ(typed_keycodes(step.chords), step.read);
  }
}

TEST_F(WindowEvents, CtrlStaysHeldWhileEitherOfTwoKeysThatGiveItIsDown) {
  UsLayoutAfterwards restore;
  use_layout("us", 0, "ctrl:nocaps");
  Display* d = glXGetCurrentDisplay();
  XTestFakeKeyEvent(d, kc_caps_lock, True, 0);
  XTestFakeKeyEvent(d, kc_left_ctrl, True, 0);
  XTestFakeKeyEvent(d, kc_caps_lock, False, 0);
  EXPECT_EQ(typed_keycodes({{kc_a}}), Keys{bytes({1})}) << "Ctrl+A with the real Ctrl still down";
  XTestFakeKeyEvent(d, kc_left_ctrl, False, 0);
  EXPECT_EQ(typed_keycodes({{kc_a}}), Keys{"a"});
}

}  // namespace
