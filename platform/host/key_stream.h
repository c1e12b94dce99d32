// The window's keys as one ordered stream: the X11 key, focus and keymap
// events of FreeGLUT's own connection, in the order the server sent them,
// become the runtime's key presses and releases. Translating an event needs
// no request to the server (it runs while Xlib converts the event): the
// keysyms come from the client's copy of the keymap. When the server
// announces a new keymap, the events that follow wait, in order, until the
// main thread has read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct _XDisplay;

// What a key types: the keysym of a keycode under an event's whole state
// (the group in bits 13 and 14, Shift, Lock, Control, Mod1 to Mod5), as X11
// itself looks it up, Lock's capitals included. NoSymbol (0) for none.
class KeySymbols {
 public:
  virtual ~KeySymbols() = default;
  virtual std::uint32_t keysym(unsigned keycode, unsigned state) const = 0;
};

// Main thread, where requests are allowed: the server's keymap as it is now.
std::unique_ptr<KeySymbols> read_key_symbols(_XDisplay* display);

// The runtime key code of a keysym; nothing for keys the runtime ignores.
// Characters are their Latin-1 byte: the key as typed, never the control
// character that X11 makes of it with Ctrl.
std::optional<std::int32_t> key_code_of_keysym(std::uint32_t keysym);

// A key, focus or keymap event that came after a keymap change was
// announced and before the new keymap was read.
struct WaitingEvent {
  enum class Kind : std::uint8_t { press, release, focus_lost, keymap } kind = Kind::press;
  unsigned keycode = 0;
  unsigned state = 0;
  std::array<std::uint8_t, 32> keys_down{};
};

// Main thread only.
struct KeyStream {
  std::unique_ptr<KeySymbols> symbols;
  // The code each keycode gave at its press, so its release matches it
  // even when a modifier changed in between (Ctrl up before Pause: Break),
  // and a code stays held while any key that gave it is down.
  std::array<std::int32_t, 256> code_at_press{};
  // Keymap changes the server announced, and how many of them `symbols`
  // has caught up with; while they differ, events wait.
  unsigned keymap_changes = 0;
  unsigned keymap_changes_read = 0;
  // Room for far more than the time until the main thread reads the keymap
  // (a redisplay period) brings; an event that finds it full is lost, like
  // a key that finds the key buffer full.
  std::array<WaitingEvent, 256> waiting{};
  std::size_t waiting_count = 0;
};

void stream_key_event(KeyStream& stream, bool down, unsigned keycode, unsigned state);
// The window lost the keyboard focus: keys released elsewhere must not stay
// held here.
void stream_focus_lost(KeyStream& stream);
// The keys that are down (one bit per keycode, as XQueryKeymap and
// KeymapNotify give them): the record of Shift, Ctrl and Alt is made to
// match.
void stream_keymap(KeyStream& stream, const std::array<std::uint8_t, 32>& keys_down);
// The server announced a new keymap (MappingNotify, or XKB's map and new
// keyboard notifications): no key is translated until it has been read.
void stream_keymap_changed(KeyStream& stream);
// Main thread, outside the event hook: reads the keymap if it changed (with
// `read`, which may make requests, and so may itself bring more events) and
// then hands on the events that waited for it, in order.
void stream_catch_up(KeyStream& stream, const std::function<std::unique_ptr<KeySymbols>()>& read);
