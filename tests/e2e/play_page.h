// The page of the first frames of play as the real program should show it,
// and how to get there, for the end-to-end tests. The first hunger tick
// (frame 500, about 8 s into play) moves the dropping; the tests that use
// these pages are done well before it.
#pragma once

#include <string>
#include <vector>

#include "tests/support/xsession.h"

namespace play_page {

inline constexpr int field_colour = 120;
inline constexpr int body_colour = 2;
inline constexpr int head_colour = 4;
inline constexpr int dropping_colour = 0;

// The snake by its rear end and heading: 1 right, 2 left, 3 down, 4 up.
struct Snake {
  int x = 100, y = 50, direction = 1;
};

// The field, the snake (seven body pixels from the rear end, the head pixel
// last) and the dropping, which lies at (0, 0) until the first hunger tick.
inline Image expected(const Snake& s, int dropping_x = 0, int dropping_y = 0) {
  std::vector<std::uint8_t> page(320 * 200, field_colour);
  auto put = [&](int x, int y, int colour) {
    if (x >= 0 && x < 320 && y >= 0 && y < 200) page[static_cast<std::size_t>(y) * 320 + x] = static_cast<std::uint8_t>(colour);
  };
  const int dx = s.direction == 1 ? 1 : s.direction == 2 ? -1 : 0;
  const int dy = s.direction == 3 ? 1 : s.direction == 4 ? -1 : 0;
  for (int i = 0; i < 7; ++i) put(s.x + i * dx, s.y + i * dy, body_colour);
  put(s.x + 7 * dx, s.y + 7 * dy, head_colour);
  put(dropping_x, dropping_y, dropping_colour);
  return page_image(page);
}

// Starts the program and waits for its window; returns the window id (0 if
// none came). Play begins at once after start-up.
inline unsigned long start(XSession& x, const ProgramOptions& options = {}) {
  x.start_program(TW_PROGRAM, options);
  return x.wait_for_window("Untitled", 20);
}

// Waits until the sampled screen shows the page of this snake. Returns how
// the last screenshot differed, empty when it matched; a failing screenshot
// is kept for a look.
inline std::string wait_for_page(XSession& x, const Snake& s, const std::string& name, double timeout_s = 5) {
  const Image want = expected(s);
  Image got;
  ImageDiff diff;
  const bool ok = XSession::wait_until(
      [&] {
        got = x.screenshot_page();
        diff = compare_images(got, want);
        return !diff;
      },
      timeout_s, 0.02);
  if (ok) return {};
  return describe(diff) + " (screenshot kept as " + keep_image(got, name) + ")";
}

}  // namespace play_page
