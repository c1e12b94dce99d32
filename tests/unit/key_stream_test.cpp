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
enum : unsigned { kc_d = 40, kc_a = 38, kc_w = 25, kc_y = 29, kc_z = 52, kc_shift_l = 50, kc_ctrl_l = 37,
                  kc_caps_lock = 66, kc_alt_l = 64, kc_alt_r = 108, kc_pause = 127, kc_num_lock = 77 };

// A keymap made here the way the usual PC keymap has it, `us` or `de` (the
// German one swaps y and z), with Caps Lock made a second Ctrl if asked.
class PcSymbols final : public KeySymbols {
 public:
  explicit PcSymbols(bool german = false, bool caps_is_ctrl = false) : german_(german), caps_is_ctrl_(caps_is_ctrl) {}
  std::uint32_t keysym(unsigned keycode, unsigned s) const override {
    // Letters: Shift or Caps Lock gives the capital, both the small letter.
    auto letter = [s](std::uint32_t small) {
      return ((s & ShiftMask) != 0) != ((s & LockMask) != 0) ? small - 0x20 : small;
    };
    switch (keycode) {
      case kc_d: return letter(XK_d);
      case kc_a: return letter(XK_a);
      case kc_w: return letter(XK_w);
      case kc_y: return letter(german_ ? XK_z : XK_y);
      case kc_z: return letter(german_ ? XK_y : XK_z);
      case kc_shift_l: return XK_Shift_L;
      case kc_ctrl_l: return XK_Control_L;
      case kc_caps_lock: return caps_is_ctrl_ ? XK_Control_L : XK_Caps_Lock;
      case kc_alt_l: return s & ShiftMask ? XK_Meta_L : XK_Alt_L;
      case kc_alt_r: return s & ShiftMask ? XK_Meta_R : XK_Alt_R;
      case kc_pause: return s & ControlMask ? XK_Break : XK_Pause;
      case kc_num_lock: return XK_Num_Lock;
      default: return NoSymbol;
    }
  }

 private:
  bool german_, caps_is_ctrl_;
};

KeyStream pc_stream(bool caps_is_ctrl = false) {
  KeyStream stream;
  stream.symbols = std::make_unique<PcSymbols>(false, caps_is_ctrl);
  return stream;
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
  KeyStream stream = pc_stream();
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

TEST_F(KeyStreamTest, KeysAfterAKeymapChangeWaitForTheNewKeymapInOrder) {
  tap(kc_y);
  EXPECT_EQ(drain(), Keys{"y"});
  // The server announces a German keymap; the keys behind it wait for it,
  // Alt's press and the focus loss after it among them.
  stream_keymap_changed(stream);
  tap(kc_y);
  press(kc_shift_l);
  tap(kc_z, ShiftMask);
  release(kc_shift_l, ShiftMask);
  press(kc_alt_l);
  stream_focus_lost(stream);
  EXPECT_EQ(drain(), Keys{}) << "nothing is translated with the old keymap";
  // While the keymap is read, another key comes and another change is
  // announced: the keymap is read once more before anything is handed on.
  int reads = 0;
  stream_catch_up(stream, [&] {
    if (++reads == 1) {
      tap(kc_z);
      stream_keymap_changed(stream);
    }
    return std::make_unique<PcSymbols>(true);
  });
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(drain(), (Keys{"z", "Y", "y"}));
  EXPECT_FALSE(key_held(key::left_alt)) << "the focus loss came after Alt's press";
  // Nothing waits now; a read that fails keeps the keymap there is.
  tap(kc_y);
  stream_keymap_changed(stream);
  tap(kc_y);
  stream_catch_up(stream, [] { return std::unique_ptr<KeySymbols>(); });
  EXPECT_EQ(drain(), (Keys{"z", "z"}));
}

TEST_F(KeyStreamTest, KeysWaitUntilTheFirstKeymapIsRead) {
  KeyStream fresh;
  stream_key_event(fresh, true, kc_d, 0);
  stream_catch_up(fresh, [] { return std::unique_ptr<KeySymbols>(); });
  EXPECT_EQ(drain(), Keys{}) << "no keymap to translate with yet";
  stream_catch_up(fresh, [] { return std::make_unique<PcSymbols>(); });
  EXPECT_EQ(drain(), Keys{"d"});
}

TEST_F(KeyStreamTest, TwoKeysThatGiveCtrlKeepItHeldUntilBothAreUp) {
  // Caps Lock made a Ctrl (setxkbmap -option ctrl:nocaps), held with the real one.
  stream = pc_stream(true);
  for (bool by_focus : {false, true}) {
    SCOPED_TRACE(by_focus ? "both down as the focus came" : "both pressed here");
    if (by_focus) {
      stream_keymap(stream, keys_down({kc_caps_lock, kc_ctrl_l}));
    } else {
      press(kc_caps_lock);
      press(kc_ctrl_l, ControlMask);
    }
    release(kc_caps_lock, ControlMask);
    EXPECT_TRUE(key_held(key::left_ctrl));
    tap(kc_a, ControlMask);
    EXPECT_EQ(drain(), Keys{"\x01"}) << "Ctrl+A";
    release(kc_ctrl_l, ControlMask);
    EXPECT_FALSE(key_held(key::left_ctrl));
    tap(kc_a);
    EXPECT_EQ(drain(), Keys{"a"});
  }
}

}  // namespace
