#include "platform/keyboard.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/control.h"
#include "platform/presentation.h"
#include "platform/runtime.h"

namespace {

constexpr auto acq = std::memory_order_acquire;
constexpr auto rel = std::memory_order_release;

Keyboard& kb() { return rt().keyboard; }

std::atomic<bool>* held_flag(std::int32_t code) {
  if (code >= key::special && code < key::last) return &kb().held_keys[static_cast<std::size_t>(code - key::special)];
  return nullptr;
}

bool shift_held() { return key_held(key::left_shift) || key_held(key::right_shift); }
bool ctrl_held() { return key_held(key::left_ctrl) || key_held(key::right_ctrl); }
bool alt_held() { return key_held(key::left_alt) || key_held(key::right_alt); }

bool is_modifier_or_lock(std::int32_t code) {
  return code >= key::left_shift && code <= key::scroll_lock;
}

// The keys that end or pause the program. True when the key was one of them
// (or resumed the game) and must go no further.
bool program_control_key(std::int32_t code) {
  Control& c = rt().control;
  if (code == key::break_key || (code == key::f4 && alt_held())) {
    c.program_ended.store(1, rel);
    return true;
  }
  if (code == key::pause || (code == key::num_lock && ctrl_held())) {
    c.pause_flag.store(1, rel);
    c.attention_flag.store(1, rel);
    return true;
  }
  if (c.pause_flag.load(acq)) {
    c.pause_flag.store(0, rel);
    return true;
  }
  return false;
}

// PC scan codes of the main keys, by the character they type unshifted and shifted.
struct CharacterKey {
  char plain, shifted;
  std::uint8_t scan;
};
constexpr CharacterKey character_keys[] = {
    {'1', '!', 0x02}, {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08}, {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D}, {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14}, {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19}, {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20}, {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25}, {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30}, {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35}, {' ', ' ', 0x39},
};

const CharacterKey* find_character_key(std::uint8_t c) {
  for (const CharacterKey& k : character_keys)
    if (static_cast<std::uint8_t>(k.plain) == c || static_cast<std::uint8_t>(k.shifted) == c) return &k;
  return nullptr;
}

// Ctrl with punctuation: the BIOS codes that exist.
struct CtrlPunctuation {
  char c;
  std::uint8_t code;
};
constexpr CtrlPunctuation ctrl_punctuation[] = {{'[', 0x1B}, {']', 0x1D}, {'\\', 0x1C}, {'-', 0x1F}, {' ', ' '}};

// Alt with a letter or a digit gives the key's own scan code; Alt with - and
// = the BIOS's codes 0x82 and 0x83.
std::uint8_t alt_scan(const CharacterKey& k) {
  if (k.scan == 0x0C || k.scan == 0x0D) return static_cast<std::uint8_t>(k.scan + 0x76);
  return k.scan;
}

// Special keys: scan code with no modifier, Shift, Ctrl and Alt (0: no code).
struct SpecialKey {
  std::int32_t code;
  std::uint8_t none, shift, ctrl, alt;
};
constexpr SpecialKey special_keys[] = {
    {key::f1, 0x3B, 0x54, 0x5E, 0x68},  {key::f2, 0x3C, 0x55, 0x5F, 0x69},
    {key::f3, 0x3D, 0x56, 0x60, 0x6A},  {key::f4, 0x3E, 0x57, 0x61, 0x6B},
    {key::f5, 0x3F, 0x58, 0x62, 0x6C},  {key::f6, 0x40, 0x59, 0x63, 0x6D},
    {key::f7, 0x41, 0x5A, 0x64, 0x6E},  {key::f8, 0x42, 0x5B, 0x65, 0x6F},
    {key::f9, 0x43, 0x5C, 0x66, 0x70},  {key::f10, 0x44, 0x5D, 0x67, 0x71},
    {key::f11, 0x85, 0x87, 0x89, 0x8B}, {key::f12, 0x86, 0x88, 0x8A, 0x8C},
    {key::up, 0x48, 0x48, 0x8D, 0x98},  {key::down, 0x50, 0x50, 0x91, 0xA0},
    {key::left, 0x4B, 0x4B, 0x73, 0x9B}, {key::right, 0x4D, 0x4D, 0x74, 0x9D},
    {key::home, 0x47, 0x47, 0x77, 0x97}, {key::end, 0x4F, 0x4F, 0x75, 0x9F},
    {key::page_up, 0x49, 0x49, 0x84, 0x99}, {key::page_down, 0x51, 0x51, 0x76, 0xA1},
    {key::insert, 0x52, 0x52, 0x92, 0xA2}, {key::delete_key, 0x53, 0x53, 0x93, 0xA3},
};

bool control_key_bytes(std::uint8_t c, bool shift, bool ctrl, bool alt, KeySlot& out) {
  // Enter, Backspace, Tab and Esc, which type control codes of their own.
  struct Row { std::uint8_t c, scan, none, shift, ctrl, alt_scan; bool alt_ok; };
  static constexpr Row rows[] = {
      {13, 0x1C, 13, 13, 10, 0x1C, true},
      {8, 0x0E, 8, 8, 0x7F, 0x0E, true},
      {9, 0x0F, 9, 0, 0, 0x00, false},
      {27, 0x01, 27, 27, 27, 0x00, false},
  };
  for (const Row& r : rows) {
    if (r.c != c) continue;
    if (alt) {
      if (!r.alt_ok) return false;
      out = {0, r.alt_scan};
    } else if (ctrl) {
      if (c == 9) out = {0, 0x94};
      else out = {r.ctrl, r.scan};
    } else if (shift) {
      out = {r.shift, r.scan};
      if (c == 9) out = {0, 0x0F};
    } else {
      out = {r.none, r.scan};
    }
    return true;
  }
  // A zero byte with a zero scan code would read as a one-byte key and be
  // typed into an answer; no key of the PC keyboard makes it.
  if (c == 0) return false;
  out = {c, 0};  // other control codes have no PC key
  return true;
}

}  // namespace

bool key_held(std::int32_t code) {
  std::atomic<bool>* f = held_flag(code);
  return f && f->load(std::memory_order_relaxed);
}

bool bios_key_bytes(std::int32_t code, bool shift, bool ctrl, bool alt, KeySlot& out) {
  if (code >= key::special) {
    for (const SpecialKey& k : special_keys) {
      if (k.code != code) continue;
      const std::uint8_t scan = alt ? k.alt : ctrl ? k.ctrl : shift ? k.shift : k.none;
      if (scan == 0) return false;
      out = {0, scan};
      return true;
    }
    return false;
  }
  const auto c = static_cast<std::uint8_t>(code);
  if (c == 127) return bios_key_bytes(key::delete_key, shift, ctrl, alt, out);
  if (c < 32) return control_key_bytes(c, shift, ctrl, alt, out);
  const CharacterKey* k = find_character_key(c);
  if (!k) {
    out = {c, 0};  // a byte without a PC scan code
    return true;
  }
  const bool letter = std::isalpha(c) != 0;
  if (alt) {
    if (c == ' ') {
      out = {' ', k->scan};
      return true;
    }
    out = {0, alt_scan(*k)};
    return true;
  }
  if (ctrl) {
    if (letter) {
      out = {static_cast<std::uint8_t>(c & 0x1F), k->scan};
      return true;
    }
    // Shift makes no difference once Ctrl is held: the key's own Ctrl code.
    for (const CtrlPunctuation& p : ctrl_punctuation) {
      if (p.c == k->plain) {
        out = {p.code, k->scan};
        return true;
      }
    }
    return false;  // Ctrl with a digit or most punctuation has no BIOS code
  }
  out = {c, k->scan};  // as typed: Shift and Caps Lock are already applied
  return true;
}

void key_press(std::int32_t code) {
  match_held_key(code, true);
  Keyboard& k = kb();
  // key_event_flag is raised last, with release, so that a waiter that sees
  // it also sees the stored key.
  struct RaiseFlag {
    Keyboard& k;
    ~RaiseFlag() { k.key_event_flag.store(true, rel); }
  } raise{k};
  if (program_control_key(code)) return;
  if (code == 13 && alt_held()) {
    step_presentation_cycle();
    return;
  }
  if (is_modifier_or_lock(code)) return;
  KeySlot bytes;
  if (!bios_key_bytes(code, shift_held(), ctrl_held(), alt_held(), bytes)) return;
  const int tail = k.tail.load(std::memory_order_relaxed);
  const int next = (tail + 1) % static_cast<int>(k.key_buffer.size());
  if (next == k.head.load(acq)) return;  // full: the key is lost
  k.key_buffer[static_cast<std::size_t>(tail)] = bytes;
  k.tail.store(next, rel);
}

void key_release(std::int32_t code) { match_held_key(code, false); }

void release_held_keys() {
  for (std::atomic<bool>& held : kb().held_keys) held.store(false, std::memory_order_relaxed);
}

void match_held_key(std::int32_t code, bool down) {
  if (std::atomic<bool>* f = held_flag(code)) f->store(down, std::memory_order_relaxed);
}

std::string read_key_string() {
  if (error_pending()) return {};
  host().yield_thread();
  Keyboard& k = kb();
  const int head = k.head.load(std::memory_order_relaxed);
  if (head == k.tail.load(acq)) return {};
  const KeySlot slot = k.key_buffer[static_cast<std::size_t>(head)];
  k.head.store((head + 1) % static_cast<int>(k.key_buffer.size()), rel);
  if (slot.character != 0 || slot.scan_code == 0) return std::string(1, static_cast<char>(slot.character));
  return std::string{'\0', static_cast<char>(slot.scan_code)};
}

void sleep_or_key(double seconds) {
  if (error_pending()) return;
  Keyboard& k = kb();
  k.key_event_flag.store(false, rel);
  const double start = host().elapsed_ms();
  const double wait = seconds * 1000;
  for (;;) {
    after_statement_check(0);
    if (k.key_event_flag.load(acq)) return;
    if (rt().control.exit_requested.load(acq)) return;
    if (wait <= 0) {
      host().sleep_ms(9);
      continue;
    }
    const double now = host().elapsed_ms();
    if (now < start) return;
    const double elapsed = now - start;
    if (elapsed >= wait) return;
    const double remaining = std::max(1.0, std::trunc(wait - elapsed));
    if (remaining > 9) {
      host().sleep_ms(9);
      continue;
    }
    host().sleep_ms(static_cast<int>(remaining));
    return;
  }
}
