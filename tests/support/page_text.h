// Reading text back from a page and building the page that a text should
// give, from the font itself: what tests compare the game's screens with.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/surface.h"

using PageBytes = std::array<std::uint8_t, page_bytes>;

// The 40 cells of text row `row` (1-25) read back as bytes: each cell is the
// byte whose glyph it shows in `fg` on `bg` (a blank for an empty cell), or
// '?' when it shows no glyph in those colours.
std::string row_text(const PageBytes& page, int row, int fg, int bg);

// Paints `text` into `page` from (row, column) as print_text would, without
// wrapping; a test's picture of what the screen should hold.
void paint_text(PageBytes& page, int row, int column, const std::string& text, int fg, int bg);

// Where two pages differ first, as "(x, y): got G, want W", or "" when equal.
std::string first_difference(const PageBytes& got, const PageBytes& want);

// A picture of the page (0xRRGGBB pixels, any alpha, 320 x 200) turned back
// into colour indices: each pixel becomes the first of `colours` whose
// default-palette entry it shows, or `unknown`.
PageBytes page_from_rgb(const std::vector<std::uint32_t>& picture, std::initializer_list<int> colours,
                        std::uint8_t unknown = 254);
