#include "platform/host/key_stream.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "platform/host/x11_events.h"
#include "platform/keyboard.h"

namespace {

constexpr std::int32_t modifier_codes[] = {key::left_shift, key::right_shift, key::left_ctrl,
                                           key::right_ctrl,  key::left_alt,    key::right_alt};

bool is_modifier(std::int32_t code) { return code >= key::left_shift && code <= key::right_alt; }

std::optional<std::int32_t> code_of(const KeyTable& table, unsigned keycode, unsigned state) {
  if (keycode >= table.keysyms.size()) return std::nullopt;
  return key_code_of_keysym(table.keysyms[keycode][state & (KeyTable::level_states - 1)]);
}

}  // namespace

KeyTable read_key_table(Display* display) {
  KeyTable table;
  int min_keycode = 0, max_keycode = 0;
  XDisplayKeycodes(display, &min_keycode, &max_keycode);
  XkbDescPtr xkb = XkbGetMap(display, XkbAllClientInfoMask, XkbUseCoreKbd);
  int per_keycode = 0;
  KeySym* core = nullptr;
  if (!xkb) core = XGetKeyboardMapping(display, static_cast<KeyCode>(min_keycode), max_keycode - min_keycode + 1,
                                       &per_keycode);
  for (int keycode = min_keycode; keycode <= max_keycode && keycode < 256; ++keycode) {
    for (unsigned state = 0; state < KeyTable::level_states; ++state) {
      KeySym sym = NoSymbol;
      if (xkb) {
        unsigned consumed = 0;
        XkbTranslateKeyCode(xkb, static_cast<KeyCode>(keycode), state, &consumed, &sym);
      } else if (core) {
        const int column = (state & ShiftMask) && per_keycode > 1 ? 1 : 0;
        sym = core[(keycode - min_keycode) * per_keycode + column];
      }
      table.keysyms[static_cast<std::size_t>(keycode)][state] = static_cast<std::uint32_t>(sym);
    }
  }
  if (xkb) XkbFreeKeyboard(xkb, 0, True);
  if (core) XFree(core);
  return table;
}

std::optional<std::int32_t> key_code_of_keysym(std::uint32_t keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return keysym;
  if (keysym >= XK_F1 && keysym <= XK_F12) return key::f1 + static_cast<std::int32_t>(keysym - XK_F1);
  // The keypad's characters, as Num Lock makes them.
  if (keysym >= XK_KP_Multiply && keysym <= XK_KP_9) return static_cast<std::int32_t>(keysym - XK_KP_Space);
  switch (keysym) {
    case XK_BackSpace: return 8;
    case XK_Tab: case XK_ISO_Left_Tab: case XK_KP_Tab: return 9;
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
  if (keycode >= stream.code_at_press.size()) return;
  std::int32_t& pressed = stream.code_at_press[keycode];
  if (down) {
    const auto code = code_of(stream.table, keycode, state);
    if (!code) return;
    pressed = *code;
    window_event_hook(WindowEvent::key_down, *code);
    return;
  }
  std::int32_t code = pressed;
  if (code == 0) code = code_of(stream.table, keycode, state).value_or(0);
  pressed = 0;
  if (code != 0) window_event_hook(WindowEvent::key_up, code);
}

void stream_focus_lost(KeyStream& stream) {
  release_held_keys();
  stream.code_at_press.fill(0);
}

void stream_keymap(KeyStream& stream, const std::array<std::uint8_t, 32>& keys_down) {
  bool down[key::right_alt - key::left_shift + 1] = {};
  for (unsigned keycode = 0; keycode < 256; ++keycode) {
    if (!(keys_down[keycode / 8] & (1u << (keycode % 8)))) continue;
    // A modifier key by what it is without any modifier.
    const auto code = code_of(stream.table, keycode, 0);
    if (code && is_modifier(*code)) down[*code - key::left_shift] = true;
  }
  for (std::int32_t code : modifier_codes) match_held_key(code, down[code - key::left_shift]);
}
