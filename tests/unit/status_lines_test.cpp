/*
 * Checks the status lines that status_lines prints from a GameVars. Each case fills score, points
 * needed, health and water and prints on a page cleared to colour 120. The result is compared with
 * a page built by painting each expected item at its cell in colours 15 on 120.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "platform/surface.h"
#include "tests/support/page_text.h"
#include "tests/support/sim_fixture.h"

namespace {

struct Placed {
  int row, column;
  std::string text;
};

struct StatusCase {
  const char* name;
  float score, points_needed, health, water;
  std::vector<Placed> items;
  int cursor_row;
};

class StatusLinesTest : public SimTest {};

TEST_F(StatusLinesTest, PlaceEveryItemByTheWidthsOfTheNumbers) {
  // In the second case " || POINTS NEEDED:" ends at column 34, so " 15000 " (seven bytes) would
  // reach column 41 and starts row 2. In the third, " 11000 " from column 34 ends exactly at 40
  // and stays on row 1.
  const StatusCase cases[] = {
      {"first frame of level 1", 0, 5000, 650, 100,
       {{1, 1, "|| SCORE:"}, {1, 10, " 0 "}, {1, 13, " || POINTS NEEDED:"}, {1, 31, " 5000 "},
        {2, 1, "||SNAKE HEALTH| FOOD:"}, {2, 22, " 650 "}, {2, 27, "| WATER:"}, {2, 35, " 100 "}},
       3},
      {"wide numbers move items down", 10150, 15000, 1850, 250,
       {{1, 1, "|| SCORE:"}, {1, 10, " 10150 "}, {1, 17, " || POINTS NEEDED:"}, {2, 1, " 15000 "},
        {2, 8, "||SNAKE HEALTH| FOOD:"}, {2, 29, " 1850 "}, {3, 1, "| WATER:"}, {3, 9, " 250 "}},
       4},
      {"points item ending in column 40", 1050, 11000, 650, 100,
       {{1, 1, "|| SCORE:"}, {1, 10, " 1050 "}, {1, 16, " || POINTS NEEDED:"}, {1, 34, " 11000 "},
        {2, 1, "||SNAKE HEALTH| FOOD:"}, {2, 22, " 650 "}, {2, 27, "| WATER:"}, {2, 35, " 100 "}},
       3},
      {"water item alone on row 3", 0, 5000, 1000, 1000,
       {{1, 1, "|| SCORE:"}, {1, 10, " 0 "}, {1, 13, " || POINTS NEEDED:"}, {1, 31, " 5000 "},
        {2, 1, "||SNAKE HEALTH| FOOD:"}, {2, 22, " 1000 "}, {2, 28, "| WATER:"}, {3, 1, " 1000 "}},
       4},
      {"water item ending in column 40", 0, 5000, 1000, 250,
       {{1, 1, "|| SCORE:"}, {1, 10, " 0 "}, {1, 13, " || POINTS NEEDED:"}, {1, 31, " 5000 "},
        {2, 1, "||SNAKE HEALTH| FOOD:"}, {2, 22, " 1000 "}, {2, 28, "| WATER:"}, {2, 36, " 250 "}},
       3},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    set_text_colors(15, 120);
    clear_screen();
    GameVars g;
    g.score = c.score;
    g.points_needed = c.points_needed;
    g.health = c.health;
    g.water = c.water;
    status_lines(g);

    PageBytes want;
    want.fill(120);
    for (const Placed& p : c.items) paint_text(want, p.row, p.column, p.text, 15, 120);
    // Rows 1 to 5 are compared as text first so a failure shows readable rows; first_difference
    // then checks the whole page.
    for (int row = 1; row <= 5; ++row)
      EXPECT_EQ(row_text(page().pixels, row, 15, 120), row_text(want, row, 15, 120)) << "row " << row;
    EXPECT_EQ(first_difference(page().pixels, want), "");
    // The print ends its line, so the cursor sits at column 1 of the row below the last item, with
    // no break owed.
    EXPECT_EQ(page().cursor_row, c.cursor_row);
    EXPECT_EQ(page().cursor_column, 1);
    EXPECT_FALSE(page().wrap_pending);
  }
}

}  // namespace
