// The swallow bulge: for four frames after the mouth comes onto a prey
// position (or the rat is caught) the rear half of the snake looks three
// pixels thick.
#include "game/game.h"
#include "game/statement.h"
#include "platform/surface.h"

void bulge_step(GameVars& g) {
  // Stored positions only: an eaten or never placed prey still counts where it stood.
  const float mx = g.mouth_x, my = g.mouth_y;
  if (when(mx == g.prey_a_x && my == g.prey_a_y, 266) || when(mx == g.prey_b_x && my == g.prey_b_y, 267) ||
      when(mx == g.prey_c_x && my == g.prey_c_y, 268) || when(mx == g.prey_d_x && my == g.prey_d_y, 269)) {
    at(272);
    g.bulge_active = 1; at(274);
  }

  at(276);
  if (!when(g.bulge_active == 1, 278)) return;
  g.bulge_y = g.snake_y; at(279);
  g.bulge_x = g.snake_x; at(280);
  if (when(g.direction == 4, 283)) {
    g.bulge_y = g.bulge_y - 1; at(284);
    draw_line_or_box(g.bulge_x - 1, g.bulge_y, g.bulge_x - 1, g.bulge_y - 3, 2); at(285);
    draw_line_or_box(g.bulge_x + 1, g.bulge_y, g.bulge_x + 1, g.bulge_y - 3, 2); at(286);
  }
  if (when(g.direction == 3, 289)) {
    g.bulge_y = g.bulge_y + 1; at(290);
    draw_line_or_box(g.bulge_x - 1, g.bulge_y, g.bulge_x - 1, g.bulge_y + 3, 2); at(291);
    draw_line_or_box(g.bulge_x + 1, g.bulge_y, g.bulge_x + 1, g.bulge_y + 3, 2); at(292);
  }
  if (when(g.direction == 2, 295)) {
    g.bulge_x = g.bulge_x - 1; at(296);
    draw_line_or_box(g.bulge_x, g.bulge_y - 1, g.bulge_x - 3, g.bulge_y - 1, 2); at(297);
    draw_line_or_box(g.bulge_x, g.bulge_y + 1, g.bulge_x - 3, g.bulge_y + 1, 2); at(298);
  }
  if (when(g.direction == 1, 300)) {
    g.bulge_x = g.bulge_x + 1; at(301);
    draw_line_or_box(g.bulge_x, g.bulge_y - 1, g.bulge_x + 3, g.bulge_y - 1, 2); at(302);
    draw_line_or_box(g.bulge_x, g.bulge_y + 1, g.bulge_x + 3, g.bulge_y + 1, 2); at(303);
  }
  g.bulge_frames = g.bulge_frames + 1; at(306);
  if (when(g.bulge_frames == 4, 307)) { g.bulge_active = 0; at(307); g.bulge_frames = 0; at(307); }
}
