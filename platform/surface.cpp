/*
 * Sets up and draws on the runtime's page: the mode-13 reset with the default palette, text
 * colours, clearing, lines and single points. Each screen operation returns at once while a
 * run-time error is pending, and an argument out of range raises error 5. Clearing and drawing
 * take a PageWriteGuard, which locks page_turn only for the runtime's page while frames are made
 * automatically; the frame builder takes the same mutex through PageReadGuard. Lines are rounded
 * to whole pixels and clipped to the page, then walked one pixel per step along their longer axis.
 */
#include "platform/surface.h"

#include <algorithm>
#include <cmath>

#include "platform/control.h"
#include "platform/runtime.h"

namespace {

// Scales a 6-bit level (0-63) to 8 bits with rounding and packs it as opaque: 42 gives (10710 +
// 31) / 63 = 170, and 63 gives 255.
PaletteEntry from_six_bit(int r, int g, int b) {
  // Every 6-bit level maps to an 8-bit level without a tie, so rounding is plain.
  auto level = [](int v) { return static_cast<PaletteEntry>((v * 255 + 31) / 63); };
  return 0xFF000000u | level(r) << 16 | level(g) << 8 | level(b);
}

// Rounding half away from zero, as the line walker places its pixels.
int round_half_away(float v) { return static_cast<int>(v < 0 ? v - 0.5f : v + 0.5f); }

bool in_byte_range(std::int32_t colour) { return colour >= 0 && colour <= 255; }

Surface& page() { return rt().surface; }

// Rounds a coordinate to the nearest integer, ties to even; far values stay
// far without overflowing the int.
int round_coordinate(float v) {
  // nearbyint follows the current rounding mode, which is ties to even by default; the clamp to
  // ±1e6 keeps the int cast defined for huge or infinite floats while leaving them far off the
  // page.
  const double r = std::nearbyint(static_cast<double>(v));
  return static_cast<int>(std::clamp(r, -1.0e6, 1.0e6));
}

// Steps one pixel at a time along the longer axis, moving the other coordinate by the slope and
// rounding it half away from zero. Each pixel is tested against the page because pixel_at does not
// check bounds. A single point (dx = dy = 0) takes the second branch with slope 0 and paints one
// pixel.
void draw_clipped(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  Surface& s = page();
  const int dx = std::abs(x2 - x1);
  const int dy = std::abs(y2 - y1);
  if (dx > dy) {
    const int step = x2 < x1 ? -1 : 1;
    const float slope = static_cast<float>(y2 - y1) / static_cast<float>(dx);
    float y = static_cast<float>(y1);
    for (int i = 0, x = x1; i <= dx; ++i, x += step, y += slope) {
      const int py = round_half_away(y);
      if (py >= 0 && py < page_height && x >= 0 && x < page_width) pixel_at(s, x, py) = colour;
    }
  } else {
    const int step = y2 < y1 ? -1 : 1;
    const float slope = dy == 0 ? 0.0f : static_cast<float>(x2 - x1) / static_cast<float>(dy);
    float x = static_cast<float>(x1);
    for (int i = 0, y = y1; i <= dy; ++i, y += step, x += slope) {
      const int px = round_half_away(x);
      if (px >= 0 && px < page_width && y >= 0 && y < page_height) pixel_at(s, px, y) = colour;
    }
  }
}

// Cuts the segment to the page (Liang-Barsky). Returns false when nothing is left.
bool clip_to_page(double& x1, double& y1, double& x2, double& y2) {
  // t runs from 0 at the first end to 1 at the second; an entering edge raises t0 and a leaving
  // edge lowers t1. Example: (-10,0) to (10,20) gives t0 = -10 / -20 = 0.5 from the left edge, so
  // the segment becomes (0,10) to (10,20).
  double t0 = 0.0, t1 = 1.0;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1, page_width - 1 - x1, y1, page_height - 1 - y1};
  for (int i = 0; i < 4; ++i) {
    // A segment parallel to this edge is wholly outside when q is negative; otherwise this edge
    // cuts nothing.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // The new start is computed before x1 and y1 change, because the new end is also measured from
  // the old start.
  const double nx1 = x1 + t0 * dx, ny1 = y1 + t0 * dy;
  x2 = x1 + t1 * dx;
  y2 = y1 + t1 * dy;
  x1 = nx1;
  y1 = ny1;
  return true;
}

}  // namespace

// Entries 0-15 are the sixteen standard colours, 16-31 a grey ramp, 32-247 nine rings of 24 hues,
// and 248-255 black.
std::array<PaletteEntry, 256> default_palette() {
  std::array<PaletteEntry, 256> p{};
  static constexpr int standard[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) p[i] = from_six_bit(standard[i][0], standard[i][1], standard[i][2]);
  static constexpr int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) p[16 + i] = from_six_bit(greys[i], greys[i], greys[i]);

  static constexpr int rings[9][5] = {{0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                      {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                      {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  for (int ring = 0; ring < 9; ++ring) {
    const int* level = rings[ring];
    // Levels are held as indexes into the ring's five levels.
    int r = 0, g = 0, b = 4;
    // Each leg moves one component one level per entry: red up, blue down,
    // green up, red down, blue up, green down (to L1).
    struct Leg { int* component; int delta; int count; };
    // The legs add 4+4+4+4+4+3 = 23 entries after the first, so each ring fills exactly 24 entries
    // and the nine rings end at 32 + 9*24 = 248.
    const Leg legs[6] = {{&r, +1, 4}, {&b, -1, 4}, {&g, +1, 4}, {&r, -1, 4}, {&b, +1, 4}, {&g, -1, 3}};
    int entry = 32 + ring * 24;
    p[entry++] = from_six_bit(level[r], level[g], level[b]);
    for (const Leg& leg : legs) {
      for (int i = 0; i < leg.count; ++i) {
        *leg.component += leg.delta;
        p[entry++] = from_six_bit(level[r], level[g], level[b]);
      }
    }
  }
  for (int i = 248; i < 256; ++i) p[i] = from_six_bit(0, 0, 0);
  return p;
}

// locked_ records whether the lock was taken, so the destructor unlocks only what was locked, even
// if the display flag changes in between.
PageWriteGuard::PageWriteGuard(const Surface& s)
    : locked_(&s == &page() && rt().presentation.auto_display_mode.load(std::memory_order_acquire) != 0) {
  if (locked_) page().page_turn.lock();
}

PageWriteGuard::~PageWriteGuard() {
  if (locked_) page().page_turn.unlock();
}

PageReadGuard::PageReadGuard() { page().page_turn.lock(); }

PageReadGuard::~PageReadGuard() { page().page_turn.unlock(); }

// llrint rounds in the current rounding mode, which is to nearest with ties to even by default:
// 2.5 gives 2 and 3.5 gives 4.
std::int64_t round_to_int64(long double x) { return std::llrint(x); }

void set_screen_mode(int mode) {
  if (error_pending()) return;
  // Only mode 13 is accepted; any other mode raises error 5 and leaves the page as it was.
  if (mode != 13) {
    raise_runtime_error(5);
    return;
  }
  Surface& s = page();
  if (rt().presentation.auto_display_mode.load(std::memory_order_acquire) != 0) {
    // Hold the frame builder off while the page is replaced. A shutdown stops
    // the builder, so it ends the wait too; the next statement check parks.
    const Control& c = rt().control;
    s.mode_change.store(1, std::memory_order_release);
    while (s.mode_change.load(std::memory_order_acquire) != 2 && !c.exit_requested.load(std::memory_order_acquire))
      host().yield_thread();
  }
  // These writes are not under PageWriteGuard; they rely on the handshake above having held the
  // builder off.
  s.width = page_width;
  s.height = page_height;
  s.mode = 13;
  s.pixels.fill(0);
  s.palette = default_palette();
  s.text_fg = 15;
  s.text_bg = 0;
  s.cell_height = 8;
  s.scroll_top = 1;
  s.scroll_bottom = 24;
  s.cursor_row = 1;
  s.cursor_column = 1;
  s.wrap_pending = false;
  // made_since_mode_change is cleared before mode_change is released to 0, so a builder that sees
  // 0 with acquire also sees the new page and makes its next frame even if it looks unchanged.
  s.made_since_mode_change.store(false, std::memory_order_release);
  s.mode_change.store(0, std::memory_order_release);
}

void set_text_colors(std::int32_t foreground) {
  if (error_pending()) return;
  if (!in_byte_range(foreground)) {
    raise_runtime_error(5);
    return;
  }
  page().text_fg = static_cast<std::uint32_t>(foreground);
}

void set_text_colors(std::int32_t foreground, std::int32_t background) {
  if (error_pending()) return;
  if (!in_byte_range(foreground) || !in_byte_range(background)) {
    raise_runtime_error(5);
    return;
  }
  page().text_fg = static_cast<std::uint32_t>(foreground);
  page().text_bg = static_cast<std::uint32_t>(background);
}

void clear_screen() {
  if (error_pending()) return;
  Surface& s = page();
  PageWriteGuard write(s);
  // The page is cleared to the text background colour, and the cursor goes to the top row of the
  // scrolling area rather than row 1.
  s.pixels.fill(static_cast<std::uint8_t>(s.text_bg & 255));
  s.cursor_row = s.scroll_top;
  s.cursor_column = 1;
}

void draw_line_or_box(float x1, float y1, float x2, float y2, std::int32_t colour) {
  if (error_pending()) return;
  const auto c = static_cast<std::uint8_t>(colour & 255);
  // The ends are rounded to whole pixels before clipping (ties to even under the default mode), so
  // the clip works on the pixels the line will cover.
  double ax = std::nearbyint(static_cast<double>(x1)), ay = std::nearbyint(static_cast<double>(y1));
  double bx = std::nearbyint(static_cast<double>(x2)), by = std::nearbyint(static_cast<double>(y2));
  // Example: (-10,5) to (400,5) is clamped to (0,5) to (319,5); a horizontal line wholly above or
  // below the page returns at the first test.
  if (ax == bx || ay == by) {
    // Parallel to an axis: move each end that lies off the page onto its edge.
    if (std::max(ay, by) < 0 || std::min(ay, by) >= page_height) return;
    if (std::max(ax, bx) < 0 || std::min(ax, bx) >= page_width) return;
    ax = std::clamp(ax, 0.0, page_width - 1.0);
    bx = std::clamp(bx, 0.0, page_width - 1.0);
    ay = std::clamp(ay, 0.0, page_height - 1.0);
    by = std::clamp(by, 0.0, page_height - 1.0);
  } else if (!clip_to_page(ax, ay, bx, by)) {
    return;
  } else {
    // The clipped ends can be fractional, so they are rounded again, half away from zero; values
    // within 0 and the last row or column stay on the page.
    ax = std::round(ax), ay = std::round(ay), bx = std::round(bx), by = std::round(by);
  }
  PageWriteGuard write(page());
  draw_clipped(static_cast<int>(ax), static_cast<int>(ay), static_cast<int>(bx), static_cast<int>(by), c);
}

void plot_point(float x, float y, std::int32_t colour) {
  if (error_pending()) return;
  const int px = round_coordinate(x);
  // x is tested before y is rounded, and nothing is written for a point off the page.
  if (px < 0 || px >= page_width) return;
  const int py = round_coordinate(y);
  if (py < 0 || py >= page_height) return;
  PageWriteGuard write(page());
  pixel_at(page(), px, py) = static_cast<std::uint8_t>(colour & 255);
}
