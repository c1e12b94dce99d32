#include "platform/host/key_stream.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <vector>

#include "platform/host/x11_events.h"
#include "platform/keyboard.h"

namespace {

constexpr std::int32_t modifier_codes[] = {key::left_shift, key::right_shift, key::left_ctrl,
                                           key::right_ctrl,  key::left_alt,    key::right_alt};

bool is_modifier(std::int32_t code) { return code >= key::left_shift && code <= key::right_alt; }

// Lock turns what the key types into capitals unless the key's type
// already used Lock to pick its level, as X11 types it.
KeySym apply_lock(KeySym sym, unsigned unused_modifiers) {
  if (!(unused_modifiers & LockMask)) return sym;
  KeySym lower = NoSymbol, upper = NoSymbol;
  XConvertCase(sym, &lower, &upper);
  return upper;
}

// The client's copy of the server's XKB keymap, which XkbTranslateKeyCode
// reads without a request: every group, every level.
class XkbSymbols final : public KeySymbols {
 public:
  explicit XkbSymbols(XkbDescPtr xkb) : xkb_(xkb) {}
  ~XkbSymbols() override { XkbFreeKeyboard(xkb_, 0, True); }
  XkbSymbols(const XkbSymbols&) = delete;
  XkbSymbols& operator=(const XkbSymbols&) = delete;

  std::uint32_t keysym(unsigned keycode, unsigned state) const override {
    if (keycode < xkb_->min_key_code || keycode > xkb_->max_key_code) return NoSymbol;
    unsigned used = 0;
    KeySym sym = NoSymbol;
    if (!XkbTranslateKeyCode(xkb_, static_cast<KeyCode>(keycode), state, &used, &sym)) return NoSymbol;
    return static_cast<std::uint32_t>(apply_lock(sym, state & ~used));
  }

 private:
  XkbDescPtr xkb_;
};

// A client without XKB: the core keymap, read by the core protocol's rules.
// Mode_switch picks the second group, Num Lock the keypad's second keysym,
// and Lock means Caps Lock or Shift Lock by the key that is on it.
class CoreSymbols final : public KeySymbols {
 public:
  struct Modifiers {
    unsigned mode_switch = 0, num_lock = 0;
    KeySym lock_meaning = NoSymbol;
  };
  CoreSymbols(int min_keycode, int per_keycode, std::vector<KeySym> syms, Modifiers modifiers)
      : min_keycode_(min_keycode), per_keycode_(per_keycode), syms_(std::move(syms)), modifiers_(modifiers) {}

  std::uint32_t keysym(unsigned keycode, unsigned state) const override {
    if (static_cast<int>(keycode) < min_keycode_) return NoSymbol;
    const std::size_t row = static_cast<std::size_t>(static_cast<int>(keycode) - min_keycode_) * per_keycode_;
    if (row + per_keycode_ > syms_.size()) return NoSymbol;
    auto column = [&](int c) { return c < per_keycode_ ? syms_[row + c] : NoSymbol; };
    int group = state & modifiers_.mode_switch ? 2 : 0;
    if (column(group) == NoSymbol && column(group + 1) == NoSymbol) group = 0;
    KeySym first = column(group), second = column(group + 1);
    if (second == NoSymbol) {
      KeySym lower = NoSymbol, upper = NoSymbol;
      XConvertCase(first, &lower, &upper);
      if (lower != upper) first = lower, second = upper;
    }
    const bool shift = (state & ShiftMask) != 0;
    const bool lock = (state & LockMask) != 0 && modifiers_.lock_meaning != NoSymbol;
    const bool shift_lock = lock && modifiers_.lock_meaning == XK_Shift_Lock;
    const bool caps_lock = lock && modifiers_.lock_meaning == XK_Caps_Lock;
    if ((state & modifiers_.num_lock) && (IsKeypadKey(second) || IsPrivateKeypadKey(second)))
      return static_cast<std::uint32_t>(shift || shift_lock ? first : second);
    if (!caps_lock) return static_cast<std::uint32_t>(shift || shift_lock ? (second ? second : first) : first);
    // Caps Lock: the capital of the second keysym; without Shift that only
    // where the second is a capital letter itself (Turkish dotless i's key
    // gives I), else the capital of the first.
    const KeySym sym = second ? second : first;
    KeySym lower = NoSymbol, upper = NoSymbol;
    XConvertCase(sym, &lower, &upper);
    if (!shift && sym != first && (sym != upper || lower == upper)) XConvertCase(first, &lower, &upper);
    return static_cast<std::uint32_t>(upper);
  }

 private:
  int min_keycode_;
  int per_keycode_;
  std::vector<KeySym> syms_;
  Modifiers modifiers_;
};

std::unique_ptr<KeySymbols> read_core_symbols(Display* display) {
  int min_keycode = 0, max_keycode = 0, per_keycode = 0;
  XDisplayKeycodes(display, &min_keycode, &max_keycode);
  const int count = max_keycode - min_keycode + 1;
  KeySym* core = XGetKeyboardMapping(display, static_cast<KeyCode>(min_keycode), count, &per_keycode);
  if (!core) return nullptr;
  std::vector<KeySym> syms(core, core + static_cast<std::size_t>(count) * per_keycode);
  XFree(core);
  auto keysyms_of = [&](KeyCode keycode) {
    const auto row = syms.begin() + static_cast<std::ptrdiff_t>(keycode - min_keycode) * per_keycode;
    return std::vector<KeySym>(row, row + per_keycode);
  };
  CoreSymbols::Modifiers modifiers;
  if (XModifierKeymap* map = XGetModifierMapping(display)) {
    for (int m = 0; m < 8; ++m) {
      for (int i = 0; i < map->max_keypermod; ++i) {
        const KeyCode keycode = map->modifiermap[m * map->max_keypermod + i];
        if (keycode < min_keycode || keycode > max_keycode) continue;
        for (KeySym sym : keysyms_of(keycode)) {
          // Shift, Lock and Control keep their meaning whatever is on them.
          if (sym == XK_Mode_switch && m >= Mod1MapIndex) modifiers.mode_switch |= 1u << m;
          if (sym == XK_Num_Lock && m >= Mod1MapIndex) modifiers.num_lock |= 1u << m;
          if (m == LockMapIndex && (sym == XK_Caps_Lock || (sym == XK_Shift_Lock && modifiers.lock_meaning == NoSymbol)))
            modifiers.lock_meaning = sym;
        }
      }
    }
    XFreeModifiermap(map);
  }
  return std::make_unique<CoreSymbols>(min_keycode, per_keycode, std::move(syms), modifiers);
}

std::optional<std::int32_t> code_of(const KeyStream& stream, unsigned keycode, unsigned state) {
  return key_code_of_keysym(stream.symbols->keysym(keycode, state));
}

bool waiting_for_keymap(const KeyStream& stream) {
  return !stream.symbols || stream.keymap_changes != stream.keymap_changes_read;
}

void handle_key(KeyStream& stream, bool down, unsigned keycode, unsigned state) {
  if (keycode >= stream.code_at_press.size()) return;
  std::int32_t& pressed = stream.code_at_press[keycode];
  if (down) {
    const auto code = code_of(stream, keycode, state);
    if (!code) return;
    pressed = *code;
    window_event_hook(WindowEvent::key_down, *code);
    return;
  }
  std::int32_t code = pressed;
  if (code == 0) code = code_of(stream, keycode, state).value_or(0);
  pressed = 0;
  if (code == 0) return;
  // Two keys can give one code (Caps Lock made a second Ctrl): it stays
  // held until the last of them is let go.
  for (std::int32_t other : stream.code_at_press)
    if (other == code) return;
  window_event_hook(WindowEvent::key_up, code);
}

void handle_focus_lost(KeyStream& stream) {
  release_held_keys();
  stream.code_at_press.fill(0);
}

void handle_keymap(KeyStream& stream, const std::array<std::uint8_t, 32>& keys_down) {
  for (unsigned keycode = 0; keycode < stream.code_at_press.size(); ++keycode) {
    std::int32_t& pressed = stream.code_at_press[keycode];
    const bool down = keys_down[keycode / 8] & (1u << (keycode % 8));
    // A modifier key by what it is without any modifier.
    const auto code = down ? code_of(stream, keycode, 0) : std::nullopt;
    if (code && is_modifier(*code)) pressed = *code;
    else if (!down && is_modifier(pressed)) pressed = 0;
  }
  for (std::int32_t code : modifier_codes) {
    bool down = false;
    for (std::int32_t pressed : stream.code_at_press) down = down || pressed == code;
    match_held_key(code, down);
  }
}

void handle(KeyStream& stream, const WaitingEvent& event) {
  switch (event.kind) {
    case WaitingEvent::Kind::press: handle_key(stream, true, event.keycode, event.state); break;
    case WaitingEvent::Kind::release: handle_key(stream, false, event.keycode, event.state); break;
    case WaitingEvent::Kind::focus_lost: handle_focus_lost(stream); break;
    case WaitingEvent::Kind::keymap: handle_keymap(stream, event.keys_down); break;
  }
}

// Every event the hook hands on goes through here, so that the events that
// wait for a keymap keep their order with all the others.
void handle_or_wait(KeyStream& stream, const WaitingEvent& event) {
  if (!waiting_for_keymap(stream)) return handle(stream, event);
  if (stream.waiting_count < stream.waiting.size()) stream.waiting[stream.waiting_count++] = event;
}

}  // namespace

std::unique_ptr<KeySymbols> read_key_symbols(Display* display) {
  int major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbUseExtension(display, &major, &minor)) return read_core_symbols(display);
  // With XKB the events carry XKB's state, which only its keymap reads right.
  if (XkbDescPtr xkb = XkbGetMap(display, XkbAllClientInfoMask, XkbUseCoreKbd))
    return std::make_unique<XkbSymbols>(xkb);
  return nullptr;
}

std::optional<std::int32_t> key_code_of_keysym(std::uint32_t keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return keysym;
  // Latin-1 written as Unicode, as some layouts give it.
  if ((keysym >= 0x1000020 && keysym <= 0x100007E) || (keysym >= 0x10000A0 && keysym <= 0x10000FF))
    return keysym - 0x1000000;
  if (keysym >= XK_F1 && keysym <= XK_F12) return key::f1 + static_cast<std::int32_t>(keysym - XK_F1);
  // The keypad's characters, as Num Lock makes them.
  if (keysym >= XK_KP_Multiply && keysym <= XK_KP_9) return static_cast<std::int32_t>(keysym - XK_KP_Space);
  switch (keysym) {
    // Without an input method a dead key types its accent, as X11 does.
    case XK_dead_grave: return '`';
    case XK_dead_acute: return 0xB4;
    case XK_dead_circumflex: return '^';
    case XK_dead_tilde: return '~';
    case XK_dead_macron: return 0xAF;
    case XK_dead_diaeresis: return 0xA8;
    case XK_dead_abovering: return 0xB0;
    case XK_dead_cedilla: return 0xB8;
    case XK_BackSpace: return 8;
    case XK_Tab: case XK_ISO_Left_Tab: case XK_KP_Tab: return 9;
    case XK_Linefeed: return 10;
    case XK_Clear: return 11;
    case XK_Return: case XK_KP_Enter: return 13;
    case XK_Escape: return 27;
    case XK_KP_Space: return ' ';
    case XK_KP_Equal: return '=';
    case XK_Delete: case XK_KP_Delete: return key::delete_key;
    case XK_Up: case XK_KP_Up: return key::up;
    case XK_Down: case XK_KP_Down: return key::down;
    case XK_Left: case XK_KP_Left: return key::left;
    case XK_Right: case XK_KP_Right: return key::right;
    case XK_Prior: case XK_KP_Prior: return key::page_up;
    case XK_Next: case XK_KP_Next: return key::page_down;
    case XK_Home: case XK_KP_Home: return key::home;
    case XK_End: case XK_KP_End: return key::end;
    case XK_Insert: case XK_KP_Insert: return key::insert;
    case XK_Shift_L: return key::left_shift;
    case XK_Shift_R: return key::right_shift;
    case XK_Control_L: return key::left_ctrl;
    case XK_Control_R: return key::right_ctrl;
    // Shift+Alt is Meta in the usual keymaps.
    case XK_Alt_L: case XK_Meta_L: return key::left_alt;
    case XK_Alt_R: case XK_Meta_R: return key::right_alt;
    case XK_Caps_Lock: return key::caps_lock;
    case XK_Num_Lock: return key::num_lock;
    case XK_Scroll_Lock: return key::scroll_lock;
    case XK_Pause: return key::pause;
    case XK_Break: return key::break_key;
    default: return std::nullopt;
  }
}

void stream_key_event(KeyStream& stream, bool down, unsigned keycode, unsigned state) {
  using Kind = WaitingEvent::Kind;
  handle_or_wait(stream, {.kind = down ? Kind::press : Kind::release, .keycode = keycode, .state = state});
}

void stream_focus_lost(KeyStream& stream) { handle_or_wait(stream, {.kind = WaitingEvent::Kind::focus_lost}); }

void stream_keymap(KeyStream& stream, const std::array<std::uint8_t, 32>& keys_down) {
  handle_or_wait(stream, {.kind = WaitingEvent::Kind::keymap, .keys_down = keys_down});
}

void stream_keymap_changed(KeyStream& stream) { ++stream.keymap_changes; }

void stream_catch_up(KeyStream& stream, const std::function<std::unique_ptr<KeySymbols>()>& read) {
  while (waiting_for_keymap(stream)) {
    // A change announced while the map is read is read again.
    const unsigned changes = stream.keymap_changes;
    // A read that fails keeps the keymap there is, until the next change,
    // rather than hold the keys back for good.
    if (auto symbols = read()) stream.symbols = std::move(symbols);
    if (!stream.symbols) return;  // nothing to translate with yet
    stream.keymap_changes_read = changes;
  }
  // All of them by the newest keymap, as X11's own lookups do once they
  // have caught up, even a key typed between two quick changes.
  for (std::size_t i = 0; i < stream.waiting_count; ++i) handle(stream, stream.waiting[i]);
  stream.waiting_count = 0;
}
