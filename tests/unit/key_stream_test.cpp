// The key stream without a display: the pieces the X11 layer calls for each
// key, focus and keymap event, on a key table made here the way the usual
// PC keymap has it.
#include <gtest/gtest.h>
// After GoogleTest, whose names the X headers' macros would take.
#include <X11/X.h>
#include <X11/keysym.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/key_stream.h"
#include "platform/keyboard.h"
#include "tests/support/sim_fixture.h"

namespace {

// Keycodes of the usual PC keymap.
enum : unsigned { kc_d = 40, kc_a = 38, kc_w = 25, kc_shift_l = 50, kc_ctrl_l = 37, kc_alt_l = 64, kc_alt_r = 108,
                  kc_pause = 127, kc_num_lock = 77 };

KeyTable pc_table() {
  KeyTable t;
  auto each_state = [&](unsigned keycode, auto keysym_of) {
    for (unsigned s = 0; s < KeyTable::level_states; ++s) t.keysyms[keycode][s] = keysym_of(s);
  };
  // Letters: Shift or Caps Lock gives the capital, both the small letter.
  for (auto [kc, small] : {std::pair{kc_d, XK_d}, {kc_a, XK_a}, {kc_w, XK_w}})
    each_state(kc, [small = small](unsigned s) {
      return ((s & ShiftMask) != 0) != ((s & LockMask) != 0) ? small - 0x20 : small;
    });
  each_state(kc_shift_l, [](unsigned) { return XK_Shift_L; });
  each_state(kc_ctrl_l, [](unsigned) { return XK_Control_L; });
  each_state(kc_alt_l, [](unsigned s) { return s & ShiftMask ? XK_Meta_L : XK_Alt_L; });
  each_state(kc_alt_r, [](unsigned s) { return s & ShiftMask ? XK_Meta_R : XK_Alt_R; });
  each_state(kc_pause, [](unsigned s) { return s & ControlMask ? XK_Break : XK_Pause; });
  each_state(kc_num_lock, [](unsigned) { return XK_Num_Lock; });
  return t;
}

std::array<std::uint8_t, 32> keys_down(std::initializer_list<unsigned> keycodes) {
  std::array<std::uint8_t, 32> v{};
  for (unsigned kc : keycodes) v[kc / 8] |= static_cast<std::uint8_t>(1u << (kc % 8));
  return v;
}

class KeyStreamTest : public SimTest {
 protected:
  // A key as the server sends it: with the modifier state the server had.
  void press(unsigned keycode, unsigned state = 0) { stream_key_event(stream, true, keycode, state); }
  void release(unsigned keycode, unsigned state = 0) { stream_key_event(stream, false, keycode, state); }
  void tap(unsigned keycode, unsigned state = 0) {
    press(keycode, state);
    release(keycode, state);
  }
  std::vector<std::string> drain() {
    std::vector<std::string> out;
    for (std::string k; !(k = read_key_string()).empty();) out.push_back(k);
    return out;
  }
  KeyStream stream{pc_table(), {}};
};

using Keys = std::vector<std::string>;

TEST_F(KeyStreamTest, AltReleasedInAnotherWindowIsNotHeldOnceTheFocusIsBack) {
  // Alt+Tab away: Alt goes down here, the window manager takes Tab, the
  // release reaches another window.
  press(kc_alt_l);
  EXPECT_TRUE(key_held(key::left_alt));
  stream_focus_lost(stream);
  EXPECT_FALSE(key_held(key::left_alt));
  EXPECT_EQ(drain(), Keys{});
  // Alt+Tab back: Alt is down as the focus returns, and let go while the
  // window manager still holds the keyboard.
  stream_keymap(stream, keys_down({kc_alt_l}));
  EXPECT_TRUE(key_held(key::left_alt));
  stream_focus_lost(stream);
  stream_keymap(stream, keys_down({}));
  EXPECT_FALSE(key_held(key::left_alt));
  tap(kc_d);
  tap(kc_w);
  EXPECT_EQ(drain(), (Keys{"d", "w"})) << "letters steer again";
}

struct FocusCase {
  const char* name;
  std::array<std::uint8_t, 32> down;
  std::vector<std::int32_t> held;  // of the six modifiers
  unsigned state;                  // the server's state for the letter
  std::string read;                // after "a"
};

TEST_F(KeyStreamTest, TheKeymapAtAFocusGainMakesTheRecordOfModifiers) {
  using namespace key;
  const std::vector<std::int32_t> modifiers = {left_shift, right_shift, left_ctrl, right_ctrl, left_alt, right_alt};
  const FocusCase cases[] = {
      {"nothing down", keys_down({}), {}, 0, "a"},
      {"left alt", keys_down({kc_alt_l}), {left_alt}, Mod1Mask, std::string{'\0', 30}},
      {"right alt", keys_down({kc_alt_r}), {right_alt}, Mod1Mask, std::string{'\0', 30}},
      {"ctrl", keys_down({kc_ctrl_l}), {left_ctrl}, ControlMask, "\x01"},
      {"shift", keys_down({kc_shift_l}), {left_shift}, ShiftMask, "A"},
      {"shift and a letter: only modifiers count", keys_down({kc_shift_l, kc_d}), {left_shift}, ShiftMask, "A"},
  };
  for (const FocusCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every modifier held before: the keymap alone decides.
    for (std::int32_t m : modifiers) key_press(m);
    sim.runtime().keyboard.key_event_flag = false;
    stream_keymap(stream, c.down);
    for (std::int32_t m : modifiers) {
      const bool want = std::find(c.held.begin(), c.held.end(), m) != c.held.end();
      EXPECT_EQ(key_held(m), want) << "modifier " << m - special;
    }
    EXPECT_FALSE(sim.runtime().keyboard.key_event_flag) << "a focus change is no key press";
    EXPECT_EQ(drain(), Keys{}) << "and stores nothing";
    tap(kc_a, c.state);
    EXPECT_EQ(drain(), Keys{c.read});
  }
}

TEST_F(KeyStreamTest, AFocusLossReleasesEveryHeldKeyAndStoresNothing) {
  press(kc_shift_l);
  press(kc_ctrl_l, ShiftMask);
  press(kc_pause, ShiftMask | ControlMask);  // Break: ends the program
  ASSERT_TRUE(key_held(key::break_key));
  sim.runtime().keyboard.key_event_flag = false;
  stream_focus_lost(stream);
  for (std::int32_t k : {key::left_shift, key::left_ctrl, key::break_key}) EXPECT_FALSE(key_held(k));
  EXPECT_FALSE(sim.runtime().keyboard.key_event_flag);
  EXPECT_EQ(drain(), Keys{});
}

TEST_F(KeyStreamTest, KeysFollowPauseInTheOrderTheyCame) {
  Control& c = sim.runtime().control;
  tap(kc_pause);
  EXPECT_EQ(c.pause_flag.load(), 1);
  tap(kc_d);
  EXPECT_EQ(c.pause_flag.load(), 0) << "the first d resumes";
  tap(kc_d);
  EXPECT_EQ(drain(), Keys{"d"}) << "only the second d is stored";

  // Ctrl+Num Lock pauses however quickly it is let go; Num Lock alone does not.
  press(kc_ctrl_l);
  tap(kc_num_lock, ControlMask);
  release(kc_ctrl_l, ControlMask);
  EXPECT_EQ(c.pause_flag.load(), 1);
  tap(kc_a);
  EXPECT_EQ(c.pause_flag.load(), 0);
  tap(kc_num_lock);
  tap(kc_a);
  EXPECT_EQ(c.pause_flag.load(), 0);
  EXPECT_EQ(drain(), Keys{"a"});
}

TEST_F(KeyStreamTest, AReleaseMatchesItsPressWhenAModifierChangedBetween) {
  // Ctrl+Pause is Break; Ctrl goes up before Pause does.
  press(kc_ctrl_l);
  press(kc_pause, ControlMask);
  EXPECT_TRUE(key_held(key::break_key));
  EXPECT_EQ(sim.runtime().control.program_ended.load(), 1);
  release(kc_ctrl_l, ControlMask);
  release(kc_pause);
  EXPECT_FALSE(key_held(key::break_key));
  EXPECT_FALSE(key_held(key::pause));
  // Alt, then Shift, then Alt up under Shift, where the keymap calls it Meta.
  press(kc_alt_l);
  press(kc_shift_l, Mod1Mask);
  release(kc_alt_l, Mod1Mask | ShiftMask);
  EXPECT_FALSE(key_held(key::left_alt));
}

}  // namespace
