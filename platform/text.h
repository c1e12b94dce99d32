// Text on the page: the cursor on the 40 x 25 grid of 8x8 cells, printing
// with its line wrap and scrolling, the number text of a game number, and the
// print statement the game composes from them. The text state lives in the
// page (Surface). Game thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/surface.h"

inline constexpr int text_columns = 40;
inline constexpr int text_rows = 25;

// Cursor to (row 1-25, column 1-40) and the owed line break dropped. Outside
// those limits: run-time error 5, the cursor stays.
void locate_cursor(std::int32_t row, std::int32_t column);

// Draws the bytes of `text` at the cursor, one glyph each, and moves it; a
// glyph in column 40 owes its line break to the next non-empty print unless
// more follows. Byte 7 draws nothing and sleeps 250 ms. With `end_line` the
// print ends with exactly one line break.
void print_text(const std::string& text, bool end_line);
// The same on another page with its own text state (the line input's work page).
void print_text(Surface& page, const std::string& text, bool end_line);

// Starts a new line first when `item` would cross column 40 from the cursor;
// never in column 1 or while a line break is owed.
void wrap_before_print(const std::string& item);

// Cursor to column 1 of the next row; past the last row of the scrolling
// area that area moves up one row and its last row is cleared.
void new_text_line();

// Paints the whole cell at the cursor: set pixels in text_fg, clear ones in
// text_bg. The cursor does not move.
void draw_glyph(std::uint8_t byte);

// The number text of a game number: at most 7 significant digits, a blank
// or "-" in front; E notation for large and tiny values.
std::string single_to_text(float x);

// A number item of a print statement: its number text and one blank.
std::string number(float x);

// One print statement of the game: each item after the wrap test, then the
// line end unless `open`. The rest is skipped once a run-time error is pending.
// print_statement({""}) is the game's empty line.
void print_statement(std::initializer_list<std::string> items, bool open = false);
