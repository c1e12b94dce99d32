// The frame loop and the four steps of its own: frame start, snake step,
// hunger with the dropping, end-of-frame tests with thirst, key polling.
#include "game/game.h"
#include "game/statement.h"
#include "platform/keyboard.h"
#include "platform/presentation.h"
#include "platform/surface.h"
#include "platform/timing.h"

// Whole-number sums and differences of game numbers are exact in float, so
// the statements below write them in float; only where rounding can differ
// do expressions widen to long double.

FrameExit run_frame(GameVars& g) {
  // The order of the steps matters: pools_step reads the mouth that the last frame's snake step
  // left, bulge_step then sees this frame's mouth, and the rat, pellets and prey compare against
  // that same head pixel.
  frame_start(g);
  status_lines(g);
  pools_step(g);
  snake_step(g);
  bulge_step(g);
  rat_step(g);
  prey_appearance_rolls(g);
  food_pellet_step(g);
  prey_step(g);
  hunger_step(g);
  const FrameExit exit = end_of_frame_tests(g);
  // A level-complete or game-over frame skips key polling, so the snake is not moved after the
  // frame that ended it.
  if (exit != FrameExit::next_frame) return exit;
  key_polling(g);
  return FrameExit::next_frame;
}

// The display comes before the clear, so the page drawn in the previous pass is the one shown; the
// clear then gives this pass a blank page.
void frame_start(GameVars&) {
  at(143);
  set_text_colors(15, 120); at(144);
  display_now(); at(145);
  clear_screen(); at(146);
  limit_frame_rate(60); at(147);
}

// Draws eight pixels from the rear end towards the heading and paints the last one as the head in
// colour 4. For example, heading 1 at (100, 50) draws to (107, 50) and sets the mouth there. A
// heading outside 1 to 4 draws nothing and leaves the mouth unchanged.
void snake_step(GameVars& g) {
  at(236);
  if (when(g.direction == 1, 240)) {
    draw_line_or_box(g.snake_x, g.snake_y, g.snake_x + 7, g.snake_y, 2); at(241);
    g.mouth_x = g.snake_x + 7; at(242);
    g.mouth_y = g.snake_y; at(243);
    plot_point(g.mouth_x, g.mouth_y, 4); at(244);
  }
  if (when(g.direction == 3, 247)) {
    draw_line_or_box(g.snake_x, g.snake_y, g.snake_x, g.snake_y + 7, 2); at(248);
    g.mouth_x = g.snake_x; at(249);
    g.mouth_y = g.snake_y + 7; at(250);
    plot_point(g.mouth_x, g.mouth_y, 4); at(251);
  }
  if (when(g.direction == 2, 253)) {
    draw_line_or_box(g.snake_x, g.snake_y, g.snake_x - 7, g.snake_y, 2); at(254);
    g.mouth_x = g.snake_x - 7; at(255);
    g.mouth_y = g.snake_y; at(256);
    plot_point(g.mouth_x, g.mouth_y, 4); at(257);
  }
  if (when(g.direction == 4, 259)) {
    draw_line_or_box(g.snake_x, g.snake_y, g.snake_x, g.snake_y - 7, 2); at(260);
    g.mouth_x = g.snake_x; at(261);
    g.mouth_y = g.snake_y - 7; at(262);
    plot_point(g.mouth_x, g.mouth_y, 4); at(263);
  }
}

// Every 500th frame costs 40 health and moves the dropping to one pixel behind the rear end, on
// the side opposite the heading. For example, heading 1 at x 100 puts it at x 99. The dropping is
// plotted in colour 0 on every frame, at (0, 0) until the first drop.
void hunger_step(GameVars& g) {
  g.hunger_timer = g.hunger_timer + 1; at(622);
  if (when(g.hunger_timer == 500, 624)) {
    g.health = g.health - 40; at(625);
    if (when(g.direction == 4, 628)) { g.dropping_x = g.snake_x; at(628); g.dropping_y = g.snake_y + 1; at(628); }
    if (when(g.direction == 3, 629)) { g.dropping_x = g.snake_x; at(629); g.dropping_y = g.snake_y - 1; at(629); }
    if (when(g.direction == 2, 630)) { g.dropping_x = g.snake_x + 1; at(630); g.dropping_y = g.snake_y; at(630); }
    if (when(g.direction == 1, 631)) { g.dropping_x = g.snake_x - 1; at(631); g.dropping_y = g.snake_y; at(631); }
    g.hunger_timer = 0; at(632);
  }
  plot_point(g.dropping_x, g.dropping_y, 0); at(635);
}

// The score test comes first, so a frame that reaches the target while health is at 0 still
// completes the level. Water falls by 1 every 100 frames, so the starting 100 lasts 10,000 frames
// when the snake never drinks.
FrameExit end_of_frame_tests(GameVars& g) {
  if (when(g.score >= g.points_needed, 637)) return FrameExit::level_complete;
  if (when(g.health <= 0, 639)) return FrameExit::game_over;
  g.thirst_timer = g.thirst_timer + 1; at(641);
  if (when(g.thirst_timer == 100, 642)) {
    g.water = g.water - 1; at(643);
    g.thirst_timer = 0; at(644);
  }
  if (when(g.water == 0, 647)) return FrameExit::game_over;
  return FrameExit::next_frame;
}

// Reads the keys 6000 times per frame, and each matching read moves the rear end one pixel. w, x,
// a and d also turn the snake, while y, n, g and j move it without turning. The counter is reset
// before returning, so every frame polls the full 6000 times.
void key_polling(GameVars& g) {
  for (;;) {
    at(649);
    g.key_text = read_key_string(); at(651);
    const std::string& k = g.key_text;
    if (when(k == "w", 652)) { g.direction = 4; at(652); g.snake_y = g.snake_y - 1; at(652); }
    if (when(k == "x", 653)) { g.direction = 3; at(653); g.snake_y = g.snake_y + 1; at(653); }
    if (when(k == "a", 654)) { g.direction = 2; at(654); g.snake_x = g.snake_x - 1; at(654); }
    if (when(k == "d", 655)) { g.direction = 1; at(655); g.snake_x = g.snake_x + 1; at(655); }
    if (when(k == "y", 656)) { g.snake_y = g.snake_y - 1; at(656); }
    if (when(k == "n", 657)) { g.snake_y = g.snake_y + 1; at(657); }
    if (when(k == "g", 658)) { g.snake_x = g.snake_x - 1; at(658); }
    if (when(k == "j", 659)) { g.snake_x = g.snake_x + 1; at(659); }
    g.key_poll_count = g.key_poll_count + 1; at(660);
    if (when(g.key_poll_count == 6000, 661)) {
      g.key_poll_count = 0; at(661);
      return;
    }
  }
}
