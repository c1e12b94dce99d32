// The one 320 x 200 page with its palette, colours and text state, and the
// operations that set it up and draw on it. Only the game thread writes it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

inline constexpr int page_width = 320;
inline constexpr int page_height = 200;
inline constexpr int page_bytes = page_width * page_height;

// A palette entry as 0xAARRGGBB, always opaque.
using PaletteEntry = std::uint32_t;

struct Surface {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::int16_t mode = 0;  // 0 until set_screen_mode
  std::array<std::uint8_t, page_bytes> pixels{};
  std::array<PaletteEntry, 256> palette{};
  std::uint32_t text_fg = 15;
  std::uint32_t text_bg = 0;
  std::int32_t cell_height = 8;
  std::int16_t scroll_top = 1;
  std::int16_t scroll_bottom = 24;
  std::int16_t cursor_row = 1;
  std::int16_t cursor_column = 1;
  bool wrap_pending = false;

  // The mode-change handshake with the frame builder while frames are made
  // automatically: 1 requested by set_screen_mode, 2 acknowledged by the builder.
  std::atomic<int> mode_change{0};
  // Cleared by a mode change, set by every frame made: the first frame after a
  // switch is made even if it looks unchanged.
  std::atomic<bool> made_since_mode_change{false};
  // Page writes and the frame builder's reads take turns while frames are
  // made on another thread (see PageWriteGuard).
  std::mutex page_turn;
};

// Held by every operation that writes the page's pixels. While frames are
// made automatically the housekeeping thread reads the page, so each write
// and each frame-making read takes its turn; in manual display only the game
// thread touches the page and the guard costs one atomic load. Never sleep
// or yield while holding it.
class PageWriteGuard {
 public:
  // For a write to `s`: only the page that frames are made from needs its
  // turn, a private page (the line input's work page) none.
  explicit PageWriteGuard(const Surface& s);
  ~PageWriteGuard();
  PageWriteGuard(const PageWriteGuard&) = delete;
  PageWriteGuard& operator=(const PageWriteGuard&) = delete;

 private:
  bool locked_;
};

// Held by the frame builder while it reads the page.
class PageReadGuard {
 public:
  PageReadGuard();
  ~PageReadGuard();
  PageReadGuard(const PageReadGuard&) = delete;
  PageReadGuard& operator=(const PageReadGuard&) = delete;
};

// The standard VGA default palette, built from its rules.
std::array<PaletteEntry, 256> default_palette();

// Rounds a game number to the nearest integer, ties to even.
std::int64_t round_to_int64(long double x);

void set_screen_mode(int mode);
void set_text_colors(std::int32_t foreground);
void set_text_colors(std::int32_t foreground, std::int32_t background);
void clear_screen();
void draw_line_or_box(float x1, float y1, float x2, float y2, std::int32_t colour);
void plot_point(float x, float y, std::int32_t colour);

// The colour index of a pixel; positions off the page are outside the contract.
inline std::uint8_t& pixel_at(Surface& s, int x, int y) { return s.pixels[y * page_width + x]; }
