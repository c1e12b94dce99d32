/*
 * Tests text output on the 40 by 25 cell page: number formatting, the 8 by 8 font, glyph cells in
 * the text colours, and the owed line break after column 40. It also covers item wrapping,
 * scrolling of the text area, locate bounds, the bell, and print statements under a pending
 * runtime error. TextTest reads each cell row back as a 40-byte string and checks cursor row,
 * column and wrap_pending together. ScrollTest marks every row so moved rows can be recognised.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/font8x8.h"
#include "platform/text.h"
#include "tests/support/page_text.h"
#include "tests/support/sim_fixture.h"

namespace {

struct NumberCase {
  float x;
  const char* text;
};

// A non-negative number starts with a blank and a negative one with a minus, and no zero goes
// before the point. Up to seven significant digits print plainly: 1234567 stays plain while
// 12345678 rounds to 1.234568E+07, and 0.0000001 stays plain while 0.00000001 becomes 1E-08.
TEST(NumberText, SevenSignificantDigitsPlainOrInENotation) {
  const NumberCase cases[] = {
      {650, " 650"},
      {0, " 0"},
      {-0.0f, " 0"},
      {-40, "-40"},
      {5000, " 5000"},
      {1234567, " 1234567"},
      {12345678, " 1.234568E+07"},
      {10000000, " 1E+07"},
      {15000000, " 1.5E+07"},
      {123.456f, " 123.456"},
      {0.5f, " .5"},
      {-0.25f, "-.25"},
      {0.1f, " .1"},
      {0.0000001f, " .0000001"},
      {0.0000000015f, " 1.5E-09"},
      // Ties at the seventh digit go to the even digit: 1234567.5 and 1234568.5.
      {1234567.5f, " 1234568"},
      {1234568.5f, " 1234568"},
      {-12345678, "-1.234568E+07"},
      {9999999.5f, " 1E+07"},
      {0.00000001f, " 1E-08"},
      {3.4028235e38f, " 3.402823E+38"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(single_to_text(c.x), c.text);
  }
}

TEST(NumberText, NumberItemIsTheTextAndOneBlank) {
  EXPECT_EQ(number(650), " 650 ");
  EXPECT_EQ(number(-5), "-5 ");
}

std::vector<std::uint8_t> glyph(int byte) { return {font8x8[byte], font8x8[byte] + 8}; }

TEST(Font, HoldsThePcGlyphs) {
  EXPECT_EQ(glyph('A'), (std::vector<std::uint8_t>{0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}));

  // The zero is slashed: pixels between its sides (columns 2 to 4 of rows 2
  // to 4), where the letter O has none.
  auto centre = [](int byte) {
    int set = 0;
    // Mask 0x38 keeps the bits of columns 2 to 4, counting column 0 as the top bit, as the 0x80 >>
    // i test below does.
    for (int j = 2; j <= 4; ++j) set += __builtin_popcount(font8x8[byte][j] & 0x38);
    return set;
  };
  EXPECT_GT(centre('0'), 0);
  EXPECT_EQ(centre('O'), 0);

  // The bar is broken: a gap in its fourth row between two equal halves.
  const auto bar = glyph('|');
  EXPECT_EQ(bar[3], 0);
  EXPECT_NE(bar[0], 0);
  EXPECT_EQ(std::vector<std::uint8_t>(bar.begin(), bar.begin() + 3),
            std::vector<std::uint8_t>(bar.begin() + 4, bar.begin() + 7));

  EXPECT_EQ(glyph(' '), std::vector<std::uint8_t>(8, 0x00));
  EXPECT_EQ(glyph(219), std::vector<std::uint8_t>(8, 0xFF));  // full block
  // Every printable byte from 33 to 126 has a glyph of its own, not the blank one.
  for (int byte = 33; byte <= 126; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_NE(glyph(byte), glyph(' '));
  }
}

class TextTest : public SimTest {
 protected:
  PageBytes& pixels() { return page().pixels; }
  std::string row(int r, int fg = 15, int bg = 0) { return row_text(pixels(), r, fg, bg); }
  void expect_cursor(int r, int c, bool pending) {
    EXPECT_EQ(page().cursor_row, r);
    EXPECT_EQ(page().cursor_column, c);
    EXPECT_EQ(page().wrap_pending, pending);
  }
  std::uint32_t error() { return sim.runtime().control.current_error.load(); }
};

// Pads to the 40 columns of a text row; s must be at most 40 bytes.
std::string pad(const std::string& s) { return s + std::string(40 - s.size(), ' '); }

const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";

TEST_F(TextTest, GlyphLandsInItsCellInTheTextColours) {
  set_text_colors(14, 1);
  // Row 25, column 40 is the last cell: its pixels start at x (40 - 1) * 8 = 312 and y (25 - 1) *
  // 8 = 192.
  locate_cursor(25, 40);
  print_text("A", false);
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(testing::Message() << "row " << j << " column " << i);
      const bool set = font8x8['A'][j] & (0x80 >> i);
      EXPECT_EQ(pixel(312 + i, 192 + j), set ? 14 : 1);
    }
  EXPECT_EQ(pixel(311, 192), 0);
  EXPECT_EQ(pixel(312, 191), 0);
}

TEST_F(TextTest, BlankPaintsTheWholeCellOverADrawing) {
  set_text_colors(15, 120);
  for (int y = 0; y < 16; ++y) draw_line_or_box(0, static_cast<float>(y), 23, static_cast<float>(y), 9);
  locate_cursor(2, 2);
  print_text(" ", false);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      // Cell row 2, column 2 covers x 8 to 15 and y 8 to 15; only it takes background 120, and the
      // rest of the lines keep colour 9.
      const bool in_cell = x >= 8 && x < 16 && y >= 8;
      EXPECT_EQ(pixel(x, y), in_cell ? 120 : 9) << x << "," << y;
    }
}

struct Print {
  std::string text;
  bool end_line;
};

struct WrapCase {
  const char* name;
  int start_column;
  std::vector<Print> prints;
  std::vector<std::string> rows;  // rows 1, 2, ... as they should read
  int row, column;
  bool pending;
};

TEST_F(TextTest, LineWrapAndTheOwedBreak) {
  // After a byte lands in column 40 the cursor stays there with wrap_pending set. The next text
  // pays that break, or a line end pays it once; an empty print without a line end leaves it owed.
  const WrapCase cases[] = {
      {"40 bytes owe their break", 1, {{forty, false}}, {forty, pad("")}, 1, 40, true},
      {"the owed break comes with the next text", 1, {{forty, false}, {"Z", false}},
       {forty, pad("Z")}, 2, 2, false},
      {"an empty print with line end pays it once", 1, {{forty, false}, {"", true}},
       {forty, pad(""), pad("")}, 2, 1, false},
      {"an empty print without line end keeps it", 1, {{forty, false}, {"", false}},
       {forty, pad("")}, 1, 40, true},
      {"41 bytes break before the last", 1, {{forty + "Z", false}}, {forty, pad("Z")}, 2, 2, false},
      {"line end after column 40 breaks once", 1, {{forty, true}}, {forty, pad(""), pad("")}, 2, 1, false},
      {"one byte into column 40 with line end", 40, {{"Q", true}}, {pad("").replace(39, 1, "Q"), pad("")},
       2, 1, false},
      {"a plain line end", 5, {{"HI", true}}, {pad("    HI"), pad("")}, 2, 1, false},
      {"80 bytes fill two rows and owe the third", 1, {{forty + forty, false}}, {forty, forty, pad("")},
       2, 40, true},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    clear_screen();
    // clear_screen keeps wrap_pending, so it is reset for each case.
    page().wrap_pending = false;
    locate_cursor(1, c.start_column);
    for (const Print& p : c.prints) print_text(p.text, p.end_line);
    for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(row(static_cast<int>(r) + 1), c.rows[r]);
    expect_cursor(c.row, c.column, c.pending);
  }
}

struct WrapTestCase {
  int column;
  std::size_t length;
  bool pending;
  bool breaks;
};

TEST_F(TextTest, WrapTestBreaksOnlyForAnItemThatWouldCrossColumn40) {
  // An item breaks when column + length - 1 passes 40: column 37 with 5 bytes reaches 41. An item
  // longer than a row at column 1 does not break, nor does one met with a break already owed, and
  // wrap_pending itself stays unchanged in each case.
  const WrapTestCase cases[] = {
      {37, 4, false, false}, {37, 5, false, true}, {1, 60, false, false}, {40, 1, false, false},
      {40, 2, false, true},  {40, 5, true, false}, {2, 39, false, false}, {2, 40, false, true},
  };
  for (const WrapTestCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << ", " << c.length << " bytes");
    locate_cursor(5, c.column);
    page().wrap_pending = c.pending;
    wrap_before_print(std::string(c.length, 'x'));
    EXPECT_EQ(page().cursor_row, c.breaks ? 6 : 5);
    EXPECT_EQ(page().cursor_column, c.breaks ? 1 : c.column);
    EXPECT_EQ(page().wrap_pending, c.pending);
  }
}

class ScrollTest : public TextTest {
 protected:
  // Every row names itself with a letter, and a pixel of colour 9 in column 13
  // marks rows 2 and 25.
  void fill_rows() {
    for (int r = 1; r <= 25; ++r) {
      locate_cursor(r, 1);
      print_text(std::string(1, static_cast<char>('A' + r - 1)), false);
    }
    plot_point(100, 8 + 3, 9);
    plot_point(100, 192 + 3, 9);
  }
  std::string letter(int r) {
    std::string s = pad(std::string(1, static_cast<char>('A' + r - 1)));
    // The marked cell is expected to read as '?'; index 12 is column 13.
    if (r == 2 || r == 25) s[12] = '?';
    return s;
  }
};

TEST_F(ScrollTest, LineBreakBelowRow24MovesRows2To24UpAndLeavesRow25) {
  for (int from_row : {24, 25}) {
    SCOPED_TRACE(from_row);
    clear_screen();
    fill_rows();
    locate_cursor(from_row, 7);
    new_text_line();
    // The line break moves rows 2 to 24 up by one, so row r now shows the letter of row r + 1, and
    // the marked pixel moves from y 11 to y 3.
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(row(r), letter(r + 1)) << "row " << r;
    EXPECT_EQ(row(24), pad(""));
    EXPECT_EQ(row(25), letter(25));
    EXPECT_EQ(pixel(100, 3), 9);  // the drawing moved with its row
    EXPECT_EQ(pixel(100, 8 + 3), 0);
    expect_cursor(24, 1, false);
  }
}

TEST_F(ScrollTest, PrintRunningPastRow24ScrollsForTheWrapAndForTheLineEnd) {
  fill_rows();
  set_text_colors(15, 120);
  locate_cursor(24, 35);
  print_text("123456789", true);
  // "123456" filled row 24 to column 40, "789" went onto a new row 24, and the
  // line end scrolled once more.
  for (int r = 1; r <= 21; ++r) EXPECT_EQ(row(r), letter(r + 2)) << "row " << r;
  // Columns 1 to 34 of the old row 24 keep its letter in colours 15 on 0, while columns 35 to 40
  // hold "123456" in 15 on 120.
  EXPECT_EQ(row(22).substr(0, 34), letter(24).substr(0, 34));
  EXPECT_EQ(row(22, 15, 120).substr(34), "123456");
  EXPECT_EQ(row(23, 15, 120), pad("789"));
  EXPECT_EQ(row(24, 15, 120), pad(""));
  EXPECT_EQ(row(25), letter(25));
  expect_cursor(24, 1, false);
}

TEST_F(ScrollTest, OneRowAreaAtRow25ClearsOnlyThatRow) {
  fill_rows();
  set_text_colors(15, 120);
  // A scroll area of row 25 alone: the line end clears only that row to background 120 and leaves
  // the cursor on it.
  page().scroll_top = page().scroll_bottom = 25;
  locate_cursor(25, 1);
  print_text("", true);
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(row(r), letter(r)) << "row " << r;
  EXPECT_EQ(row(25, 15, 120), pad(""));
  expect_cursor(25, 1, false);
}

TEST_F(TextTest, LocateAcceptsRows1To25AndColumns1To40Only) {
  struct Case { int row, column; bool ok; };
  const Case cases[] = {{25, 1, true}, {1, 40, true}, {0, 1, false}, {26, 1, false},
                        {1, 0, false}, {1, 41, false}, {-1, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << ", " << c.column);
    sim.runtime().control.current_error = 0;
    page().cursor_row = 3;
    page().cursor_column = 4;
    page().wrap_pending = true;
    locate_cursor(c.row, c.column);
    EXPECT_EQ(error(), c.ok ? 0u : 5u);
    // A bad position raises error 5 and keeps both cursor and owed break; a good one clears
    // wrap_pending.
    expect_cursor(c.ok ? c.row : 3, c.ok ? c.column : 4, !c.ok);
  }
}

TEST_F(TextTest, BellDrawsNothingAndSleepsAQuarterSecond) {
  locate_cursor(3, 5);
  const double before = sim.host().now_ms();
  print_text("A\aB", false);
  // The bell advances the simulated host clock by exactly 250 ms, draws no glyph and does not move
  // the cursor, so B follows A.
  EXPECT_DOUBLE_EQ(sim.host().now_ms() - before, 250.0);
  EXPECT_EQ(row(3), pad("    AB"));
  expect_cursor(3, 7, false);
}

TEST_F(TextTest, NothingIsPrintedWhileAnErrorIsPending) {
  raise_runtime_error(5);
  locate_cursor(5, 5);
  print_text("AB", true);
  print_statement({"CD", number(1)});
  new_text_line();
  // locate_cursor was skipped too, so the cursor stays at 1, 1.
  EXPECT_EQ(row(1), pad(""));
  expect_cursor(1, 1, false);
}

TEST_F(TextTest, PrintStatementWrapsEachItemAndEndsTheLine) {
  locate_cursor(1, 30);
  print_statement({"0123456789", "ABC", number(7)});
  // "0123456789" fills columns 30 to 39, leaving the cursor at 40. "ABC" would reach column 42, so
  // it starts row 2, and " 7 " follows it.
  EXPECT_EQ(row(1), pad("").replace(29, 10, "0123456789"));
  EXPECT_EQ(row(2), pad("ABC 7 "));
  expect_cursor(3, 1, false);

  // open leaves the line unended, so the next statement continues on row 3.
  print_statement({"OPEN"}, /*open=*/true);
  print_statement({"SAME ROW"});
  EXPECT_EQ(row(3), pad("OPENSAME ROW"));

  // A statement of one empty item only ends the line: rows 4 and 5 stay blank and the cursor goes
  // to row 6.
  print_statement({""});  // the empty line
  print_statement({""});
  EXPECT_EQ(row(4), pad(""));
  expect_cursor(6, 1, false);
}

TEST_F(TextTest, PrintStatementSkipsTheRestOnceAnErrorIsRaised) {
  // The bell's sleep lets an error arrive in the middle of the statement.
  sim.host().at_ms(sim.host().now_ms() + 100, [] { raise_runtime_error(5); });
  locate_cursor(2, 1);
  print_statement({"A\a", "BC", "DE"});
  // The error comes 100 ms into the 250 ms bell sleep, so "A" prints but "BC", "DE" and the line
  // end are skipped, leaving the cursor at 2, 2.
  EXPECT_EQ(row(2), pad("A"));
  expect_cursor(2, 2, false);
}

}  // namespace
