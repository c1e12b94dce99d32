// The keyboard: the key codes of the window side, the record of held keys,
// the 16-slot ring laid out like the PC BIOS keyboard buffer, and the reads
// of the game thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

// Runtime key codes. Characters are their byte value 0 to 255; other keys
// are numbered from `special`.
namespace key {
inline constexpr std::int32_t special = 0x10000;
enum : std::int32_t {
  f1 = special + 1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  up, down, left, right, page_up, page_down, home, end, insert, delete_key,
  left_shift, right_shift, left_ctrl, right_ctrl, left_alt, right_alt,
  caps_lock, num_lock, scroll_lock, pause, break_key,
  last
};
}  // namespace key

struct KeySlot {
  std::uint8_t character = 0;
  std::uint8_t scan_code = 0;
};

struct Keyboard {
  // Single-producer ring: the main thread writes a slot, then publishes the
  // tail; the game thread reads a slot, then moves the head.
  std::array<KeySlot, 16> key_buffer{};
  std::atomic<int> head{0};
  std::atomic<int> tail{0};
  std::atomic<bool> key_event_flag{false};
  // The record of held keys, by code - special. Only the main thread writes
  // it; only the modifier tests of key_press read Shift, Ctrl and Alt from
  // it. Characters are not recorded: nothing asks whether one is down.
  std::array<std::atomic<bool>, key::last - key::special> held_keys{};
};

// Window side (main thread).
void key_press(std::int32_t code);
void key_release(std::int32_t code);
bool key_held(std::int32_t code);
// The window lost the keyboard: every held key counts as released, and
// nothing is stored or signalled for them.
void release_held_keys();
// The window gained the keyboard: a modifier's record is made what the real
// keyboard says, again without a press or a release.
void match_held_key(std::int32_t code, bool down);
// The two BIOS buffer bytes for a key with the held modifiers; false when the
// BIOS has no code for the combination.
bool bios_key_bytes(std::int32_t code, bool shift, bool ctrl, bool alt, KeySlot& out);

// Game thread.
std::string read_key_string();
void sleep_or_key(double seconds);
