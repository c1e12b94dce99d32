// Presentation: frames made from the page pass to the window through three
// frame slots; automatic display (the housekeeping thread makes frames) and
// manual display (the game thread makes one at each display_now).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/surface.h"

enum SlotState : int { slot_free = 1, slot_being_written = 2, slot_ready = 3, slot_on_screen = 4 };

struct FrameSlot {
  // Changed between producer and display by compare-and-swap only.
  std::atomic<int> state{slot_free};
  std::atomic<std::uint64_t> order{0};
  std::vector<std::uint32_t> buffer;  // 0xAARRGGBB pixels; only grows
  int width = 0;
  int height = 0;
  std::size_t capacity = 0;  // bytes
};

struct Presentation {
  // 1 automatic, 0 manual, -1 a switch to manual is pending.
  std::atomic<int> auto_display_mode{1};
  std::array<FrameSlot, 3> frame_slots;
  std::atomic<std::uint64_t> frame_counter{1};
  std::atomic<bool> force_next_frame{false};

  // The producer's copy of the last frame it made.
  std::array<std::uint8_t, page_bytes> saved_pixels{};
  std::array<PaletteEntry, 256> saved_palette{};
  int saved_width = 0;
  int saved_height = 0;
  std::atomic<std::uint64_t> last_frame_taken{0};

  // Window side: 0 windowed, 1 full screen stretched, 2 full screen aspect kept.
  std::atomic<int> presentation_mode{0};
  std::atomic<int> requested_presentation_mode{-1};
  std::atomic<int> smooth_scaling{0};
  // Display side only (main thread).
  std::uint64_t display_last_taken = 0;
  std::atomic<bool> display_running{false};
  bool display_nested = false;
};

// Game thread operations.
void autodisplay_on();
void display_now();
void request_fullscreen();

// Makes one frame from the page, on the thread that calls it.
void render_screen_to_frame();

// What the display callback should show: the newest finished frame.
struct DisplayChoice {
  const FrameSlot* slot = nullptr;  // null: nothing to show
  bool draw = false;                // false: nothing new to draw (an expose still redraws)
  bool frame_changed = false;       // the texture must be uploaded again
};
// The start of a display pass: the newest frame becomes the one on screen,
// older ones are freed, and whether there is anything new to draw is
// decided; `window_changed` tells that a presentation change is pending or
// the window was resized.
DisplayChoice choose_frame_to_show(bool window_changed);
// Ends a display pass begun by choose_frame_to_show (for the re-entrance guard).
void finish_frame_show();

// Alt+Enter: steps through the five presentation settings.
void step_presentation_cycle();
