// The window's keys as one ordered stream: the X11 key, focus and keymap
// events of FreeGLUT's own connection, in the order the server sent them,
// become the runtime's key presses and releases. Translating an event needs
// no request to the server (it runs while Xlib converts the event): the
// keysyms come from a table read once at start.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

struct _XDisplay;

// The keysym of each keycode under each combination of Shift, Lock,
// Control, Mod1 and Mod2, indexed by an event's state & 0x1F. Control is in
// it because it picks the level of some keys (Ctrl+Pause is Break).
struct KeyTable {
  static constexpr unsigned level_states = 32;
  std::array<std::array<std::uint32_t, level_states>, 256> keysyms{};
};

// Main thread, before the stream starts.
KeyTable read_key_table(_XDisplay* display);

// The runtime key code of a keysym; nothing for keys the runtime ignores.
// Characters are their Latin-1 byte: the key as typed, never the control
// character that X11 makes of it with Ctrl.
std::optional<std::int32_t> key_code_of_keysym(std::uint32_t keysym);

// Main thread only.
struct KeyStream {
  KeyTable table;
  // The code each keycode gave at its press, so its release matches it
  // even when a modifier changed in between (Ctrl up before Pause: Break).
  std::array<std::int32_t, 256> code_at_press{};
};

void stream_key_event(KeyStream& stream, bool down, unsigned keycode, unsigned state);
// The window lost the keyboard focus: keys released elsewhere must not stay
// held here.
void stream_focus_lost(KeyStream& stream);
// The keys that are down (one bit per keycode, as XQueryKeymap and
// KeymapNotify give them): the record of Shift, Ctrl and Alt is made to
// match.
void stream_keymap(KeyStream& stream, const std::array<std::uint8_t, 32>& keys_down);
