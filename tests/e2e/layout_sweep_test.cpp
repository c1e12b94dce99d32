// Every key of several keyboard layouts, in every group the layout is used
// in and under every combination of Shift, Lock, AltGr and Num Lock: the
// character the runtime stores for the key is the one X11 itself types for
// the same event. The runtime's side is the key stream the window's hook
// feeds, with its keymap read from a real X server.
#include <gtest/gtest.h>
// After GoogleTest, whose names the X headers' macros would take.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <stdlib.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/host/key_stream.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/xsession.h"

namespace {

struct LayoutCase {
  const char* layout;  // as setxkbmap takes it
  unsigned group;      // the group that is active, from 0
};

// The character X11 types for a key event, or -1: XLookupString's byte as
// the key table stores it (127 is the Delete key, no character).
int x11_character(Display* d, unsigned keycode, unsigned state) {
  XKeyEvent e{};
  e.type = KeyPress;
  e.display = d;
  e.window = e.root = DefaultRootWindow(d);
  e.keycode = keycode;
  e.state = state;
  char text[8] = {};
  KeySym sym = NoSymbol;
  const int n = XLookupString(&e, text, sizeof text, &sym, nullptr);
  // Without XKB a key with no keysym types a zero byte, which no key stores.
  if (n != 1 || text[0] == '\0' || static_cast<unsigned char>(text[0]) == 127) return -1;
  return static_cast<unsigned char>(text[0]);
}

std::string state_name(unsigned state) {
  std::string s = "group " + std::to_string((state >> 13) & 3);
  if (state & ShiftMask) s += " Shift";
  if (state & LockMask) s += " Lock";
  if (state & Mod5Mask) s += " AltGr";
  if (state & Mod2Mask) s += " NumLock";
  return s;
}

class LayoutSweep : public SimTest {
 protected:
  // A key as typed: the Shift key is down while Shift is in the state, so
  // that the record of held keys agrees with the state the server reports.
  int runtime_character(KeyStream& stream, unsigned keycode, unsigned state, unsigned shift_keycode) {
    if (state & ShiftMask) stream_key_event(stream, true, shift_keycode, state & ~ShiftMask);
    stream_key_event(stream, true, keycode, state);
    stream_key_event(stream, false, keycode, state);
    if (state & ShiftMask) stream_key_event(stream, false, shift_keycode, state);
    // Pause and the other ending keys are not what is looked at here.
    Control& c = sim.runtime().control;
    c.pause_flag = 0;
    c.program_ended = 0;
    int character = -1;
    for (std::string k; !(k = read_key_string()).empty();)
      if (k[0] != '\0') character = static_cast<unsigned char>(k[0]);
    return character;
  }

  // Every keycode under every combination of the four levels, in the
  // group; the events where the two differ, and how many characters X11 typed.
  void sweep(Display* d, unsigned group, std::vector<std::string>& wrong, int& characters) {
    const unsigned levels[] = {ShiftMask, LockMask, Mod5Mask, Mod2Mask};
    KeyStream stream;
    stream.symbols = read_key_symbols(d);
    const unsigned shift_keycode = XKeysymToKeycode(d, XK_Shift_L);
    int min_keycode = 0, max_keycode = 0;
    XDisplayKeycodes(d, &min_keycode, &max_keycode);
    for (int keycode = min_keycode; keycode <= max_keycode; ++keycode) {
      for (unsigned combination = 0; combination < 16; ++combination) {
        unsigned state = group << 13;
        for (unsigned i = 0; i < 4; ++i)
          if (combination & (1u << i)) state |= levels[i];
        const int want = x11_character(d, static_cast<unsigned>(keycode), state);
        const int got = runtime_character(stream, static_cast<unsigned>(keycode), state, shift_keycode);
        if (want >= 0) ++characters;
        if (got == want) continue;
        char line[160];
        std::snprintf(line, sizeof line, "keycode %d, %s: X11 types %d, the runtime stores %d", keycode,
                      state_name(state).c_str(), want, got);
        wrong.emplace_back(line);
      }
    }
  }

  // `without_xkb`: X11's side and the runtime's are a client that does
  // without XKB, which Xlib decides from XKB_DISABLE whenever it asks.
  void sweep_layouts(XSession& x, std::initializer_list<LayoutCase> cases, bool without_xkb = false) {
    for (const LayoutCase& c : cases) {
      SCOPED_TRACE(c.layout);
      x.run_tool({"setxkbmap", "-layout", c.layout});
      ASSERT_NE(x.run_tool({"setxkbmap", "-query"}).find(std::string(c.layout) + "\n"), std::string::npos)
          << "the layout was not set";
      // A connection of its own for each layout, so that X11's lookups start
      // from the new keymap as well.
      if (without_xkb) setenv("XKB_DISABLE", "1", 1);
      Display* d = XOpenDisplay(x.display().c_str());
      ASSERT_NE(d, nullptr);
      if (without_xkb) {
        XkbDescPtr xkb = XkbGetMap(d, XkbAllClientInfoMask, XkbUseCoreKbd);
        EXPECT_EQ(xkb, nullptr) << "XKB still in use";
        if (xkb) XkbFreeKeyboard(xkb, 0, True);
      }
      std::vector<std::string> wrong;
      int characters = 0;
      sweep(d, c.group, wrong, characters);
      XCloseDisplay(d);
      unsetenv("XKB_DISABLE");  // setxkbmap needs XKB itself
      // The layout really was in force: it types characters in that group.
      EXPECT_GT(characters, 200);
      std::string shown;
      for (std::size_t i = 0; i < wrong.size() && i < 20; ++i) shown += "\n  " + wrong[i];
      EXPECT_TRUE(wrong.empty()) << wrong.size() << " events differ, among them:" << shown;
    }
  }
};

TEST_F(LayoutSweep, EveryKeyStoresTheCharacterX11Types) {
  XSession x("640x480x24");
  sweep_layouts(x, {{"us", 0}, {"de", 0}, {"fr", 0}, {"ru,us", 1}, {"us,de", 1}});
}

// A client that does without XKB sees the core keymap: two groups of two
// levels, the second one by Mode_switch (which is where AltGr is).
TEST_F(LayoutSweep, WithoutXkbTheCoreKeymapTypesTheSame) {
  XSession x("640x480x24");
  sweep_layouts(x, {{"us", 0}, {"de", 0}, {"tr", 0}, {"us,de", 0}}, true);
}

}  // namespace
