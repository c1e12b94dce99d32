/*
 * Puts text on the page as 8x8 glyphs at a 1-based cursor kept in the Surface, scrolls only the
 * rows from scroll_top to scroll_bottom, and turns floats into number text. print_text moves the
 * cursor and breaks lines. A glyph written in column 40 at the end of a print without a line end
 * leaves wrap_pending set, and the next non-empty print or a line end pays that break.
 * print_statement runs wrap_before_print and then print_text for each item, so an item that would
 * cross column 40 starts a new line first.
 */
#include "platform/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/control.h"
#include "platform/font8x8.h"
#include "platform/runtime.h"

namespace {

constexpr int cell = 8;  // glyphs are 8 x 8 pixels
constexpr std::uint8_t bell = 7;

Surface& page() { return rt().surface; }

// Bit 7 of each glyph row is the leftmost pixel. Cells in column 40 and row 25 end at x 319 and y
// 199, so the cursor limits keep every write on the page.
void paint_cell(Surface& s, std::uint8_t byte) {
  PageWriteGuard write(s);
  const auto fg = static_cast<std::uint8_t>(s.text_fg & 255);
  const auto bg = static_cast<std::uint8_t>(s.text_bg & 255);
  const int x0 = cell * (s.cursor_column - 1);
  const int y0 = cell * (s.cursor_row - 1);
  const std::uint8_t* glyph = font8x8[byte];
  for (int j = 0; j < cell; ++j) {
    std::uint8_t* out = &pixel_at(s, x0, y0 + j);
    for (int i = 0; i < cell; ++i) out[i] = (glyph[j] & (0x80 >> i)) ? fg : bg;
  }
}

// With the default area of rows 1-24, a break from row 24 moves 23 cell rows of 2560 bytes up by
// one row and clears row 24 to text_bg. memmove is used because source and destination overlap.
void line_break(Surface& s) {
  s.cursor_column = 1;
  s.cursor_row = static_cast<std::int16_t>(s.cursor_row + 1);
  if (s.cursor_row <= s.scroll_bottom) return;
  // Only the scrolling area moves; rows below it (row 25) are left alone.
  PageWriteGuard write(s);
  std::uint8_t* top = &pixel_at(s, 0, cell * (s.scroll_top - 1));
  const std::size_t row_bytes = static_cast<std::size_t>(cell) * page_width;
  const std::size_t moved = row_bytes * static_cast<std::size_t>(s.scroll_bottom - s.scroll_top);
  std::memmove(top, top + row_bytes, moved);
  std::memset(top + moved, static_cast<int>(s.text_bg & 255), row_bytes);
  s.cursor_row = s.scroll_bottom;
}

// Example: at column 35, 34 cells are already used; a 7-byte item needs 41 > 40, so it crosses.
bool item_crosses_row(const Surface& s, std::size_t length) {
  return static_cast<std::size_t>(s.cursor_column - 1) + length > static_cast<std::size_t>(text_columns);
}

}  // namespace

void locate_cursor(std::int32_t row, std::int32_t column) {
  if (error_pending()) return;
  if (row < 1 || row > text_rows || column < 1 || column > text_columns) {
    raise_runtime_error(5);
    return;
  }
  Surface& s = page();
  s.cursor_row = static_cast<std::int16_t>(row);
  s.cursor_column = static_cast<std::int16_t>(column);
  s.wrap_pending = false;
}

void print_text(const std::string& text, bool end_line) { print_text(page(), text, end_line); }

void print_text(Surface& s, const std::string& text, bool end_line) {
  if (error_pending()) return;
  if (s.wrap_pending) {
    if (!text.empty()) {
      s.wrap_pending = false;
      line_break(s);
    } else if (end_line) {
      s.wrap_pending = false;  // the closing line end below is the owed break
    }
  }
  bool just_broke = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    just_broke = false;
    const auto byte = static_cast<std::uint8_t>(text[k]);
    // A bell neither paints nor moves the cursor.
    if (byte == bell) {
      host().sleep_ms(250);
      continue;
    }
    paint_cell(s, byte);
    s.cursor_column = static_cast<std::int16_t>(s.cursor_column + 1);
    if (s.cursor_column > text_columns) {
      // The break is taken at once when more bytes follow or the print ends its line; it is owed
      // only at the end of an open print. just_broke stops the closing line end from breaking a
      // second time, so 40 bytes from column 1 with end_line give one break.
      if (end_line || k + 1 < text.size()) {
        line_break(s);
        just_broke = true;
      } else {
        s.cursor_column = text_columns;
        s.wrap_pending = true;
      }
    }
  }
  if (end_line && !just_broke) line_break(s);
}

void wrap_before_print(const std::string& item) {
  if (error_pending()) return;
  Surface& s = page();
  if (s.wrap_pending || s.cursor_column == 1) return;
  if (item_crosses_row(s, item.size())) line_break(s);
}

void new_text_line() {
  if (error_pending()) return;
  line_break(page());
}

void draw_glyph(std::uint8_t byte) {
  if (error_pending()) return;
  paint_cell(page(), byte);
}

std::string single_to_text(float x) {
  const double v = x;  // exact
  if (std::isnan(v)) return std::signbit(v) ? "-NaN" : " NaN";
  if (std::isinf(v)) return v < 0 ? "-Inf" : " Inf";

  // The exact value rounded to 7 significant digits, ties to even:
  // d.ddddddE+xx after an optional "-".
  char scientific[32];
  // %.6E gives d.ddddddE+xx: the digits sit at offsets 0 and 2-7, and the exponent's sign at
  // offset 9.
  std::snprintf(scientific, sizeof scientific, "%.6E", v);
  const bool negative = scientific[0] == '-';
  const char* m = scientific + (negative ? 1 : 0);
  char digits[7];
  digits[0] = m[0];
  std::memcpy(digits + 1, m + 2, 6);
  const int exponent = std::atoi(m + 9);

  // Trailing zeros are dropped. Only zero has no significant digit left, and it prints as " 0"
  // without a sign, so -0 does too.
  int significant = 7;
  while (significant > 0 && digits[significant - 1] == '0') --significant;
  if (significant == 0) return " 0";

  std::string out(1, negative ? '-' : ' ');
  // E notation is used from 1E+07 up and when the last significant digit lies below 1E-08:
  // 12345678 gives " 1.234568E+07", and 1E-8 gives " 1E-08".
  if (exponent >= 7 || exponent - significant < -8) {
    out += digits[0];
    if (significant >= 2) {
      out += '.';
      out.append(digits + 1, digits + significant);
    }
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + tail;
  }

  // There are just enough places for the significant digits, and the sign is already written. For
  // example, 0.001 has one digit at exponent -3, so 3 places give "0.001", printed as " .001"
  // without the leading zero.
  const int places = std::max(0, significant - exponent - 1);
  char plain[48];
  std::snprintf(plain, sizeof plain, "%.*f", places, std::fabs(v));
  out += plain[0] == '0' ? plain + 1 : plain;
  return out;
}

std::string number(float x) { return single_to_text(x) + " "; }

void print_statement(std::initializer_list<std::string> items, bool open) {
  for (const std::string& item : items) {
    if (error_pending()) return;
    wrap_before_print(item);
    print_text(item, false);
  }
  if (!open) print_text("", true);
}
