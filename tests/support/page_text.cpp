/*
 * Reads and writes 8 x 8 text cells of a page of colour indices from the same font table the game
 * uses. Painted pages and pages read back from the game can therefore be compared byte for byte.
 */
#include "tests/support/page_text.h"

#include <algorithm>

#include "platform/font8x8.h"

namespace {

// Rows and columns are 1-based: cell (r, c) starts at pixel (8(c − 1), 8(r − 1)), e.g. row 9,
// column 1 starts at y 64. Bit 0x80 of a glyph row is its leftmost pixel.
bool cell_shows(const PageBytes& page, int row, int column, int byte, int fg, int bg) {
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) {
      const int want = (font8x8[byte][j] & (0x80 >> i)) ? fg : bg;
      if (page[(8 * (row - 1) + j) * page_width + 8 * (column - 1) + i] != want) return false;
    }
  return true;
}

}  // namespace

std::string row_text(const PageBytes& page, int row, int fg, int bg) {
  std::string out;
  for (int column = 1; column <= 40; ++column) {
    char shown = '?';
    // Blank first: bytes 0 and 255 look the same as a blank.
    for (int k = 0; k < 256; ++k) {
      // Bytes are tried in the order 32 to 255, then 0 to 31, e.g. k = 224 gives byte 0.
      const int byte = (32 + k) & 255;
      if (cell_shows(page, row, column, byte, fg, bg)) {
        shown = static_cast<char>(byte);
        break;
      }
    }
    out += shown;
  }
  return out;
}

void paint_text(PageBytes& page, int row, int column, const std::string& text, int fg, int bg) {
  for (unsigned char byte : text) {
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 8; ++i)
        page[(8 * (row - 1) + j) * page_width + 8 * (column - 1) + i] =
            static_cast<std::uint8_t>((font8x8[byte][j] & (0x80 >> i)) ? fg : bg);
    // Each byte fills the next cell to its right; text that runs past column 40 is not wrapped to
    // the next row.
    ++column;
  }
}

std::string first_difference(const PageBytes& got, const PageBytes& want) {
  // Pixels are scanned row by row, so the first difference reported is the topmost, then the
  // leftmost.
  for (int k = 0; k < page_bytes; ++k)
    if (got[k] != want[k])
      return "(" + std::to_string(k % page_width) + ", " + std::to_string(k / page_width) +
             "): got " + std::to_string(got[k]) + ", want " + std::to_string(want[k]);
  return "";
}

PageBytes page_from_rgb(const std::vector<std::uint32_t>& picture, std::initializer_list<int> colours,
                        std::uint8_t unknown) {
  const auto palette = default_palette();
  PageBytes page;
  page.fill(unknown);
  // A shorter picture leaves the rest of the page unknown; a longer one is cut at the page size.
  const std::size_t n = std::min<std::size_t>(picture.size(), page.size());
  for (std::size_t k = 0; k < n; ++k)
    for (int c : colours)
      if ((picture[k] & 0xFFFFFFu) == (palette[c] & 0xFFFFFFu)) {
        page[k] = static_cast<std::uint8_t>(c);
        break;
      }
  return page;
}
