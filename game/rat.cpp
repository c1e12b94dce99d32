// The rat: every 2000 frames one enters from a random side and runs across,
// a pixel every second frame, until it leaves or the snake's head catches it.
#include "game/game.h"
#include "game/statement.h"
#include "platform/clock_random.h"
#include "platform/sound.h"
#include "platform/surface.h"

namespace {

// The catch test compares with the unrounded sums, as every game comparison does.
bool mouth_in_columns(const GameVars& g, long double width_less_one) {
  return g.mouth_x >= g.rat_x && g.mouth_x <= g.rat_x + width_less_one;
}

bool mouth_in_rows(const GameVars& g, long double height_less_one) {
  return g.mouth_y >= g.rat_y && g.mouth_y <= g.rat_y + height_less_one;
}

// The five statements of a catch, on the five lines from `first_line`.
void caught(GameVars& g, int first_line) {
  sound_play_file("gulp.ogg"); at(first_line);
  stop_sound(g.rat_sound_handle); at(first_line + 1);
  g.health = g.health + 100; at(first_line + 2);
  g.rat_heading = 0; at(first_line + 3);
  g.bulge_active = 1; at(first_line + 4);
}

// A rat that reaches its exit value is silenced and gone.
void leaves(GameVars& g, int line) {
  stop_sound(g.rat_sound_handle); at(line);
  g.rat_heading = 0; at(line);
}

}  // namespace

void rat_step(GameVars& g) {
  g.rat_timer = g.rat_timer + 1; at(310);
  if (when(g.rat_timer == 2000, 312)) {
    loop_sound(g.rat_sound_handle); at(313);
    reseed_random(seconds_since_midnight()); at(314);
    g.rat_side = floor_single(next_random() * 4.0L); at(315);
    if (when(g.rat_side == 0, 316)) {
      g.rat_y = -10; at(317);
      reseed_random(seconds_since_midnight()); at(318);
      g.rat_x = floor_single(next_random() * 200.0L); at(319);
      g.rat_heading = 1; at(320);
    }
    if (when(g.rat_side == 1, 322)) {
      g.rat_y = 220; at(323);
      reseed_random(seconds_since_midnight()); at(324);
      g.rat_x = floor_single(next_random() * 200.0L); at(325);
      g.rat_heading = 2; at(326);
    }
    if (when(g.rat_side == 2, 328)) {
      g.rat_x = -10; at(329);
      reseed_random(seconds_since_midnight()); at(330);
      g.rat_y = floor_single(next_random() * 200.0L); at(331);
      g.rat_heading = 3; at(332);
    }
    if (when(g.rat_side == 3, 334)) {
      g.rat_x = 420; at(335);
      reseed_random(seconds_since_midnight()); at(336);
      g.rat_y = floor_single(next_random() * 200.0L); at(337);
      g.rat_heading = 4; at(338);
    }
    g.rat_timer = 0; at(340);
  }

  g.rat_step_counter = g.rat_step_counter + 1; at(345);
  if (when(g.rat_step_counter == 2, 346)) {
    // Each block tests the heading as the blocks before it left it, so a rat
    // that leaves or is caught in one block is not moved by a later one.
    if (when(g.rat_heading == 1, 348)) {
      g.rat_y = g.rat_y + 1; at(349);
      if (when(g.rat_y == 220, 350)) leaves(g, 350);
      if (when(mouth_in_columns(g, 2), 351) && when(mouth_in_rows(g, 4), 352)) caught(g, 353);
    }
    if (when(g.rat_heading == 2, 364)) {
      g.rat_y = g.rat_y - 1; at(365);
      if (when(g.rat_y == -12, 366)) leaves(g, 366);
      if (when(mouth_in_columns(g, 2), 367) && when(mouth_in_rows(g, 4), 368)) caught(g, 369);
    }
    if (when(g.rat_heading == 3, 380)) {
      g.rat_x = g.rat_x + 1; at(381);
      if (when(g.rat_x == 420, 382)) leaves(g, 382);
      if (when(mouth_in_columns(g, 4), 383) && when(mouth_in_rows(g, 2), 384)) caught(g, 385);
    }
    if (when(g.rat_heading == 4, 395)) {
      g.rat_x = g.rat_x - 1; at(396);
      if (when(g.rat_x == -12, 397)) leaves(g, 397);
      if (when(mouth_in_columns(g, 4), 398) && when(mouth_in_rows(g, 2), 399)) caught(g, 400);
    }
    g.rat_step_counter = 0; at(409);
  }

  const float x = g.rat_x, y = g.rat_y;
  if (when(g.rat_heading == 1, 412)) {
    draw_line_or_box(x, y + 1, x, y + 3, 7); at(413);
    draw_line_or_box(x + 1, y, x + 1, y + 4, 7); at(414);
    draw_line_or_box(x + 2, y + 1, x + 2, y + 3, 7); at(415);
    draw_line_or_box(x + 1, y, x + 1, y - 6, 88); at(416);
  }
  if (when(g.rat_heading == 2, 418)) {
    draw_line_or_box(x, y + 1, x, y + 3, 7); at(419);
    draw_line_or_box(x + 1, y, x + 1, y + 4, 7); at(420);
    draw_line_or_box(x + 2, y + 1, x + 2, y + 3, 7); at(421);
    draw_line_or_box(x + 1, y + 5, x + 1, y + 11, 88); at(422);
  }
  if (when(g.rat_heading == 3, 424)) {
    draw_line_or_box(x + 1, y, x + 3, y, 7); at(425);
    draw_line_or_box(x, y + 1, x + 4, y + 1, 7); at(426);
    draw_line_or_box(x + 1, y + 2, x + 3, y + 2, 7); at(427);
    draw_line_or_box(x, y + 1, x - 6, y + 1, 88); at(428);
  }
  if (when(g.rat_heading == 4, 430)) {
    draw_line_or_box(x + 1, y, x + 3, y, 7); at(431);
    draw_line_or_box(x, y + 1, x + 4, y + 1, 7); at(432);
    draw_line_or_box(x + 1, y + 2, x + 3, y + 2, 7); at(433);
    draw_line_or_box(x + 1, y + 1, x + 11, y + 1, 88); at(434);
  }
}
