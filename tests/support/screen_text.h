// Reading text rows back from screenshots of the real program, and the
// programs and places the end-to-end tests of program control start from.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "tests/support/page_text.h"
#include "tests/support/xsession.h"

namespace screen_text {

// The 40 cells of a text row of a sampled screenshot, read as in row_text:
// pixels in neither colour read as no glyph.
inline std::string row(const Image& page, int row_number, int fg, int bg) {
  int neither = 0;
  while (neither == fg || neither == bg) ++neither;
  PageBytes indices{};
  const Rgb f = vga_colour(fg), b = vga_colour(bg);
  for (int k = 0; k < page_bytes && k < static_cast<int>(page.pixels.size()); ++k)
    indices[k] = static_cast<std::uint8_t>(page.pixels[k] == f ? fg : page.pixels[k] == b ? bg : neither);
  return row_text(indices, row_number, fg, bg);
}

// A sampled screenshot as colour indices, among `colours`; 254 where it
// shows none of them.
inline PageBytes indices(const Image& page, std::initializer_list<int> colours) {
  PageBytes out;
  out.fill(254);
  for (int y = 0; y < 200 && y < page.height; ++y)
    for (int x = 0; x < 320 && x < page.width; ++x)
      for (int c : colours)
        if (page.at(x, y) == vga_colour(c)) {
          out[y * 320 + x] = static_cast<std::uint8_t>(c);
          break;
        }
  return out;
}

// Waits until row `row_number` begins with `text`; false after the timeout.
inline bool wait_for_row(XSession& x, int row_number, const std::string& text, int fg, int bg,
                         double timeout_s = 5) {
  return XSession::wait_until(
      [&] { return row(x.screenshot_page(), row_number, fg, bg).rfind(text, 0) == 0; }, timeout_s, 0.05);
}

}  // namespace screen_text
