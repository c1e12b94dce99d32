/*
 * Tests the drawing surface, a 320 by 200 page of palette indices: clipping and rounding of points
 * and lines, keeping the low byte of colour arguments, and clearing to the text background. It
 * also covers range checks on text colours, skipping all drawing while a runtime error is pending,
 * and entries of the default palette. The SimTest cases read the page back through pixel and
 * pixels_of.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "platform/surface.h"
#include "tests/support/sim_fixture.h"

namespace {

using Pixel = std::pair<int, int>;

class SurfaceTest : public SimTest {
 protected:
  // Collects the pixels of one colour by scanning the whole 320 by 200 page, so drawn shapes can
  // be compared as sets.
  std::set<Pixel> pixels_of(int colour) {
    std::set<Pixel> out;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (pixel(x, y) == colour) out.insert({x, y});
    return out;
  }
};

TEST_F(SurfaceTest, ModeSwitchGivesABlackPageWithDefaultTextState) {
  // 64000 is 320 times 200: every pixel starts in colour 0.
  EXPECT_EQ(pixels_of(0).size(), 64000u);
  EXPECT_EQ(page().palette[0], 0xFF000000u);
  EXPECT_EQ(page().text_fg, 15u);
  EXPECT_EQ(page().text_bg, 0u);
  EXPECT_EQ(page().scroll_bottom, 24);
}

struct LineCase {
  const char* name;
  float x1, y1, x2, y2;
  std::set<Pixel> expected;
};

std::set<Pixel> row(int y, int from, int to) {
  std::set<Pixel> s;
  for (int x = from; x <= to; ++x) s.insert({x, y});
  return s;
}

TEST_F(SurfaceTest, LinesAreCutToThePage) {
  // Ends off the page are cut, not wrapped: from x 318 to 325 only 318 and 319 are drawn, and a
  // line with both ends left of x 0 draws nothing. In the tie case 2.5 rounds to 2 and 4.5 to 4.
  const LineCase cases[] = {
      {"right edge", 318, 10, 325, 10, {{318, 10}, {319, 10}}},
      {"top edge", 5, -3, 5, 2, {{5, 0}, {5, 1}, {5, 2}}},
      {"across the page", -5, 20, 400, 20, row(20, 0, 319)},
      {"wholly off", -10, 50, -5, 50, {}},
      {"one point", 7, 7, 7, 7, {{7, 7}}},
      {"backwards", 10, 10, 7, 10, row(10, 7, 10)},
      {"sloping", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {"rounded ends, ties to even", 2.5f, 3, 4.5f, 3, row(3, 2, 4)},
      {"bottom edge", 9, 197, 9, 250, {{9, 197}, {9, 198}, {9, 199}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    clear_screen();
    draw_line_or_box(c.x1, c.y1, c.x2, c.y2, 9);
    EXPECT_EQ(pixels_of(9), c.expected);
  }
}

TEST_F(SurfaceTest, PointsRoundTiesToEvenAndClip) {
  // 319.5 rounds to 320 and 199.5 to 200, both just off the page; 0.5 rounds to 0, -0.6 to -1, and
  // 1e30 is far outside, so only (0, 0) is drawn.
  plot_point(319.5f, 0, 9);
  plot_point(0.5f, 0, 9);
  plot_point(-0.6f, 5, 9);
  plot_point(10, 199.5f, 9);
  plot_point(1e30f, 1e30f, 9);
  EXPECT_EQ(pixels_of(9), (std::set<Pixel>{{0, 0}}));
}

TEST_F(SurfaceTest, ColourArgumentsKeepTheirLowByte) {
  // 256 keeps 0, 300 keeps 44 (300 minus 256), and -1 keeps 255.
  plot_point(1, 1, 256);
  plot_point(2, 1, 300);
  plot_point(3, 1, -1);
  EXPECT_EQ(pixel(1, 1), 0);
  EXPECT_EQ(pixel(2, 1), 44);
  EXPECT_EQ(pixel(3, 1), 255);
}

TEST_F(SurfaceTest, ClearFillsWithTheBackgroundAndHomesTheCursor) {
  set_text_colors(15, 120);
  page().cursor_row = 7;
  page().cursor_column = 9;
  page().wrap_pending = true;
  clear_screen();
  EXPECT_EQ(pixels_of(120).size(), 64000u);
  EXPECT_EQ(page().cursor_row, 1);
  EXPECT_EQ(page().cursor_column, 1);
  // The clear homes the cursor but leaves the owed line break as it was.
  EXPECT_TRUE(page().wrap_pending);
}

TEST_F(SurfaceTest, OutOfRangeTextColoursRaiseErrorFiveAndChangeNothing) {
  const std::pair<int, int> bad[] = {{256, 0}, {15, -1}, {-1, 120}};
  for (auto [fg, bg] : bad) {
    SCOPED_TRACE(fg);
    sim.runtime().control.current_error = 0;
    set_text_colors(fg, bg);
    EXPECT_EQ(sim.runtime().control.current_error.load(), 5u);
    EXPECT_EQ(page().text_fg, 15u);
    EXPECT_EQ(page().text_bg, 0u);
  }
  sim.runtime().control.current_error = 0;
  set_text_colors(300);
  EXPECT_EQ(sim.runtime().control.current_error.load(), 5u);
  EXPECT_EQ(page().text_fg, 15u);
}

TEST_F(SurfaceTest, NothingIsDrawnWhileAnErrorIsPending) {
  raise_runtime_error(5);
  plot_point(1, 1, 9);
  draw_line_or_box(0, 5, 319, 5, 9);
  set_text_colors(15, 120);
  clear_screen();
  EXPECT_TRUE(pixels_of(9).empty());
  // set_text_colors was skipped too, so the background is still 0.
  EXPECT_EQ(page().text_bg, 0u);
  EXPECT_EQ(pixel(100, 100), 0);
}

struct PaletteCase {
  int index;
  PaletteEntry rgb;
};

TEST(DefaultPalette, HoldsTheColoursTheGameUses) {
  const PaletteCase cases[] = {
      {0, 0x000000},   {2, 0x00AA00},  {4, 0xAA0000},  {6, 0xAA5500},  {7, 0xAAAAAA},
      {10, 0x55FF55},  {11, 0x55FFFF}, {15, 0xFFFFFF}, {54, 0x007DFF}, {55, 0x0041FF},
      {88, 0xFFB6B6},  {120, 0x007100}, {16, 0x000000}, {31, 0xFFFFFF}, {32, 0x0000FF},
      {36, 0xFF00FF},  {40, 0xFF0000},  {44, 0xFFFF00}, {48, 0x00FF00}, {52, 0x00FFFF},
      {55, 0x0041FF},  {247, 0x2D3141}, {248, 0x000000}, {255, 0x000000},
  };
  const auto p = default_palette();
  for (const PaletteCase& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(p[c.index], 0xFF000000u | c.rgb);
  }
}

}  // namespace
