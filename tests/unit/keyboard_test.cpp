/*
 * Drives the keyboard layer of the simulated runtime: keys go in through key_press and
 * key_release, come out of read_key_string as BIOS buffer byte strings, and their side effects are
 * read back from the runtime's keyboard, control and presentation state. Waits are timed on the
 * host's simulated clock, with keys scheduled by press_at. The Alt+Enter tests stand in for the
 * display callback themselves, applying a pending presentation request the way it would, so they
 * can check both what is asked for and what is on screen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/presentation.h"
#include "tests/support/sim_fixture.h"

namespace {

// Builds a string byte by byte, so that a zero byte or one above 127 can be written: {0, 72} gives
// two characters, where a literal would end at its leading zero.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

// A press followed at once by its release, which is what the store needs to see a key.
void tap(std::int32_t code) {
  key_press(code);
  key_release(code);
}

// Presses a key with modifiers held, as the window reports it.
void chord(std::vector<std::int32_t> modifiers, std::int32_t code) {
  // The modifiers stay down around the tap, so the key is seen with all of them held, and go up
  // only after it.
  for (auto m : modifiers) key_press(m);
  tap(code);
  for (auto m : modifiers) key_release(m);
}

class KeyboardTest : public SimTest {
 protected:
  // Reads until read_key_string gives the empty string, its answer when nothing waits, so the
  // result holds every waiting key in the order stored.
  std::vector<std::string> drain() {
    std::vector<std::string> out;
    for (std::string k; !(k = read_key_string()).empty();) out.push_back(k);
    return out;
  }
};

// Sixteen keys typed, fifteen read back: 'p' finds the store full and is dropped.
TEST_F(KeyboardTest, FifteenKeysWaitInOrderAndTheSixteenthIsLost) {
  EXPECT_EQ(read_key_string(), "");
  const std::string typed = "abcdefghijklmnop";
  for (char c : typed) tap(c);
  std::vector<std::string> expected;
  for (char c : typed.substr(0, 15)) expected.push_back(std::string(1, c));
  EXPECT_EQ(drain(), expected);
  // The ring goes on past its end.
  for (char c : std::string("qrs")) tap(c);
  EXPECT_EQ(drain(), (std::vector<std::string>{"q", "r", "s"}));
}

struct BiosCase {
  const char* name;
  std::vector<std::int32_t> modifiers;
  std::int32_t key;
  std::string read;  // "" when nothing is stored
};

TEST_F(KeyboardTest, KeysReadAsTheirBiosBufferBytes) {
  using namespace key;
  const BiosCase cases[] = {
      {"letter", {}, 'w', "w"},
      {"capital", {left_shift}, 'A', "A"},
      {"digit", {}, '7', "7"},
      {"space", {}, ' ', " "},
      {"up", {}, up, bytes({0, 72})},
      {"left", {}, left, bytes({0, 75})},
      {"right", {}, right, bytes({0, 77})},
      {"down", {}, down, bytes({0, 80})},
      {"ctrl up", {left_ctrl}, up, bytes({0, 141})},
      {"alt down", {right_alt}, down, bytes({0, 160})},
      {"ctrl a", {left_ctrl}, 'a', bytes({1})},
      {"ctrl shift z", {right_ctrl, left_shift}, 'Z', bytes({26})},
      {"alt a", {left_alt}, 'a', bytes({0, 30})},
      {"alt over ctrl", {left_ctrl, left_alt}, 'q', bytes({0, 16})},
      {"alt digit: the digit's scan code", {left_alt}, '1', bytes({0, 2})},
      {"alt zero", {right_alt}, '0', bytes({0, 11})},
      {"alt minus, the BIOS's own code", {left_alt}, '-', bytes({0, 130})},
      {"alt space", {left_alt}, ' ', " "},
      {"ctrl space", {left_ctrl}, ' ', " "},
      {"f1", {}, f1, bytes({0, 59})},
      {"f10", {}, f10, bytes({0, 68})},
      {"f11", {}, f11, bytes({0, 133})},
      {"f12", {}, f12, bytes({0, 134})},
      {"shift f1", {left_shift}, f1, bytes({0, 84})},
      {"ctrl f12", {left_ctrl}, f12, bytes({0, 138})},
      {"alt f4 ends, so alt f5", {left_alt}, f5, bytes({0, 108})},
      {"home", {}, home, bytes({0, 71})},
      {"ctrl end", {left_ctrl}, end, bytes({0, 117})},
      {"page down", {}, page_down, bytes({0, 81})},
      {"delete", {}, delete_key, bytes({0, 83})},
      {"enter", {}, 13, bytes({13})},
      {"ctrl enter", {left_ctrl}, 13, bytes({10})},
      {"backspace", {}, 8, bytes({8})},
      {"alt backspace", {left_alt}, 8, bytes({0, 14})},
      {"tab", {}, 9, bytes({9})},
      {"shift tab", {right_shift}, 9, bytes({0, 15})},
      {"esc", {}, 27, bytes({27})},
      {"ctrl bracket", {left_ctrl}, '[', bytes({27})},
      {"ctrl shift minus, as ctrl minus", {left_ctrl, left_shift}, '_', bytes({31})},
      {"ctrl digit has no code", {left_ctrl}, '5', ""},
      {"ctrl semicolon has no code", {left_ctrl}, ';', ""},
      {"alt esc has no code", {left_alt}, 27, ""},
      {"alt tab has no code", {left_alt}, 9, ""},
      {"a byte above 127", {}, 233, bytes({233})},
      {"a control code", {}, 2, bytes({2})},
      {"a zero byte would type one, so nothing", {}, 0, ""},
      {"nor with ctrl", {left_ctrl}, 0, ""},
  };
  for (const BiosCase& c : cases) {
    SCOPED_TRACE(c.name);
    chord(c.modifiers, c.key);
    // An empty expected read means no key at all, since drain never yields an empty string.
    EXPECT_EQ(drain(), c.read.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.read});
  }
}

TEST_F(KeyboardTest, ModifierAndLockKeysStoreNothingButCountAsPresses) {
  using namespace key;
  for (std::int32_t k : {left_shift, right_shift, left_ctrl, right_ctrl, left_alt, right_alt, caps_lock,
                         num_lock, scroll_lock}) {
    // Traced as the key's offset from key::special.
    SCOPED_TRACE(k - special);
    // Cleared before each tap so that the check below sees only this key's press.
    sim.runtime().keyboard.key_event_flag = false;
    tap(k);
    EXPECT_TRUE(sim.runtime().keyboard.key_event_flag);
    EXPECT_EQ(read_key_string(), "");
  }
}

TEST_F(KeyboardTest, NoKeyIsReadWhileAnErrorIsPending) {
  tap('w');
  raise_runtime_error(5);
  // Only the read is held back: once current_error is cleared, the 'w' typed before the error
  // comes out.
  EXPECT_EQ(read_key_string(), "");
  sim.runtime().control.current_error = 0;
  EXPECT_EQ(read_key_string(), "w");
}

TEST_F(KeyboardTest, AWaitForAKeyEndsOnlyOnANewPress) {
  tap('w');
  tap(key::up);
  const double start = sim.host().now_ms();
  // The 'w' and Up already waiting must not end the wait; only the new press at 500 ms does.
  sim.host().press_at(start + 500, 'a');
  sleep_or_key(0);
  // Woken by the press at 500 ms, seen within one 9 ms slice.
  EXPECT_GE(sim.host().now_ms(), start + 500);
  EXPECT_LE(sim.host().now_ms(), start + 509);
  EXPECT_EQ(drain(), (std::vector<std::string>{"w", bytes({0, 72}), "a"}));
}

TEST_F(KeyboardTest, KeysThatStoreNothingEndAWaitToo) {
  using namespace key;
  for (std::int32_t k : {left_shift, right_alt, caps_lock}) {
    SCOPED_TRACE(k - special);
    sim.host().press_at(sim.host().now_ms() + 100, k);
    const double start = sim.host().now_ms();
    sleep_or_key(7);
    // 100 ms until the press, plus at most one 9 ms slice to notice it.
    EXPECT_LE(sim.host().now_ms(), start + 109);
    EXPECT_EQ(read_key_string(), "");
  }
}

TEST_F(KeyboardTest, AWaitOfSevenSecondsWithoutAKeyEndsAtSevenSeconds) {
  const double start = sim.host().now_ms();
  sleep_or_key(7);
  // Seven seconds is 7000 ms, ended no later than one 9 ms slice after.
  EXPECT_GE(sim.host().now_ms() - start, 7000);
  EXPECT_LE(sim.host().now_ms() - start, 7009);
}

TEST_F(KeyboardTest, AWaitReturnsAtOnceWhileAnErrorIsPending) {
  raise_runtime_error(5);
  const double start = sim.host().now_ms();
  sleep_or_key(7);
  // Not even one slice passes: the clock does not move at all.
  EXPECT_EQ(sim.host().now_ms(), start);
}

struct PauseCase {
  const char* name;
  std::vector<std::vector<std::int32_t>> presses;  // each: modifiers then the key
  bool paused, ended;
  std::vector<std::string> stored;
};

TEST_F(KeyboardTest, KeysThatPauseOrEndTheProgramAreStoredNowhere) {
  using namespace key;
  const PauseCase cases[] = {
      {"pause", {{key::pause}}, true, false, {}},
      {"pause, then w only resumes", {{key::pause}, {'w'}, {'d'}}, false, false, {"d"}},
      {"pause twice, then w resumes", {{key::pause}, {key::pause}, {'w'}}, false, false, {}},
      {"shift resumes", {{key::pause}, {left_shift}, {'x'}}, false, false, {"x"}},
      {"ctrl num lock pauses", {{left_ctrl, num_lock}}, true, false, {}},
      {"num lock alone does not", {{num_lock}, {'a'}}, false, false, {"a"}},
      {"break ends", {{break_key}}, false, true, {}},
      {"alt f4 ends", {{right_alt, f4}}, false, true, {}},
      {"f4 alone is a key", {{f4}}, false, false, {bytes({0, 62})}},
      {"break while paused ends", {{key::pause}, {break_key}}, true, true, {}},
  };
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Control& control = sim.runtime().control;
    // The same runtime carries on from case to case, so the flags one case leaves set are cleared
    // first.
    control.pause_flag = 0, control.program_ended = 0, control.attention_flag = 0;
    for (const auto& press : c.presses) {
      sim.runtime().keyboard.key_event_flag = false;
      // All but the last entry are held as modifiers and the last is tapped: {left_ctrl, num_lock}
      // holds Ctrl and taps Num Lock.
      chord({press.begin(), press.end() - 1}, press.back());
      EXPECT_TRUE(sim.runtime().keyboard.key_event_flag);
    }
    EXPECT_EQ(control.pause_flag != 0, c.paused);
    if (c.paused) {
      // A pause must also raise the attention flag.
      EXPECT_NE(control.attention_flag, 0);
    }
    EXPECT_EQ(control.program_ended != 0, c.ended);
    EXPECT_EQ(drain(), c.stored);
  }
}

struct Setting {
  int mode, smoothing;
  bool operator==(const Setting&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Setting& s) { return o << s.mode << "/" << s.smoothing; }

class PresentationCycleTest : public KeyboardTest {
 protected:
  Presentation& pres() { return sim.runtime().presentation; }
  // What the display callback does with a request.
  void apply_request() {
    // Takes the request and resets it to -1, the value for none pending, in a single step.
    const int r = pres().requested_presentation_mode.exchange(-1);
    if (r != -1) pres().presentation_mode = r;
  }
  Setting wanted() {
    // What the next display would show: the pending mode if there is one, else the mode on screen,
    // with the current smoothing.
    const int r = pres().requested_presentation_mode;
    return {r != -1 ? r : pres().presentation_mode.load(), pres().smooth_scaling.load()};
  }
  void alt_enter() { chord({key::left_alt}, 13); }
};

TEST_F(PresentationCycleTest, AltEnterStepsThroughFiveSettingsFromTheGamesStart) {
  request_fullscreen();
  apply_request();
  // From fullscreen, mode/smoothing runs 1/1, 2/0, 2/1, 0/0, 1/0, and the sixth press comes back
  // to 1/1: five settings in the cycle.
  const Setting expected[] = {{1, 1}, {2, 0}, {2, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (const Setting& e : expected) {
    pres().force_next_frame = false;
    alt_enter();
    EXPECT_EQ(wanted(), e);
    EXPECT_TRUE(pres().force_next_frame);
    // Only a change of mode is a request.
    if (e.mode == pres().presentation_mode) {
      EXPECT_EQ(pres().requested_presentation_mode, -1);
    }
    apply_request();
  }
  EXPECT_EQ(read_key_string(), "");  // the Enter is not stored
}

TEST_F(PresentationCycleTest, PressesFasterThanTheDisplayFollowThePendingRequest) {
  request_fullscreen();
  apply_request();
  alt_enter();  // 1/1
  alt_enter();  // 2/0, pending
  alt_enter();  // 2/1, still pending
  EXPECT_EQ(wanted(), (Setting{2, 1}));
  alt_enter();  // 0/0
  // Mode 1 is what the display still shows, since nothing was applied since the first press, so
  // the pending request for 0 is withdrawn rather than replaced.
  alt_enter();  // back to the mode on screen: nothing is left to apply
  EXPECT_EQ(pres().requested_presentation_mode, -1);
  EXPECT_EQ(wanted(), (Setting{1, 0}));
}

}  // namespace
