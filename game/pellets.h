// Random placement of an absent item (a food pellet or a prey) at x 1 to 249,
// y 25 to 99.
#pragma once

// The source lines of one item's placement statements, in the order they run.
struct PlacementLines {
  int start;         // where the placement starts again after a rejected draw
  int present_test;  // when present, the item keeps its place
  int reseed_x, draw_x, x_test;
  int reseed_y, draw_y, y_test;
  int present_set;
};

// Draws until x is at least 1 and y at least 25; nothing keeps items apart.
void place_at_random(float& present, float& x, float& y, const PlacementLines& lines);
