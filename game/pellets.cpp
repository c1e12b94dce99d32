// The five food pellets, frame step 8: each is placed if absent, drawn, and
// eaten when the head pixel is on it, before the next one is placed.
#include "game/pellets.h"

#include "game/game.h"
#include "game/statement.h"
#include "platform/clock_random.h"
#include "platform/sound.h"
#include "platform/surface.h"

void place_at_random(float& present, float& x, float& y, const PlacementLines& l) {
  for (;;) {
    at(l.start);
    if (when(present == 1, l.present_test)) return;
    reseed_random(seconds_since_midnight()); at(l.reseed_x);
    x = floor_single(next_random() * 250.0L); at(l.draw_x);
    if (when(x == 0, l.x_test)) continue;
    reseed_random(seconds_since_midnight()); at(l.reseed_y);
    y = floor_single(next_random() * 100.0L); at(l.draw_y);
    if (when(y < 25, l.y_test)) continue;
    present = 1; at(l.present_set);
    return;
  }
}

namespace {

struct PelletLines {
  PlacementLines place;
  int drawing_start, plot, head_test, gulp, health, absent;
};

// In the first pellet the reseed before y has a lower line than the test of
// x that runs before it.
constexpr PelletLines pellet_lines[5] = {
    {{457, 458, 459, 460, 462, 461, 463, 464, 465}, 466, 467, 468, 469, 470, 471},
    {{473, 474, 475, 476, 477, 478, 479, 480, 481}, 482, 483, 484, 485, 486, 487},
    {{489, 490, 491, 492, 493, 494, 495, 496, 497}, 498, 499, 500, 501, 502, 503},
    {{505, 506, 507, 508, 509, 510, 511, 512, 513}, 514, 515, 516, 517, 518, 519},
    {{521, 522, 523, 524, 525, 526, 527, 528, 529}, 530, 531, 532, 533, 534, 535},
};

constexpr int pellet_colour = 6;

void pellet(GameVars& g, float& present, float& x, float& y, const PelletLines& l) {
  place_at_random(present, x, y, l.place);
  at(l.drawing_start);
  plot_point(x, y, pellet_colour); at(l.plot);
  if (when(g.mouth_x == x && g.mouth_y == y, l.head_test)) {
    sound_play_file("gulp.ogg"); at(l.gulp);
    g.health = g.health + 25; at(l.health);
    present = 0; at(l.absent);
  }
}

}  // namespace

void food_pellet_step(GameVars& g) {
  pellet(g, g.pellet_1_present, g.pellet_1_x, g.pellet_1_y, pellet_lines[0]);
  pellet(g, g.pellet_2_present, g.pellet_2_x, g.pellet_2_y, pellet_lines[1]);
  pellet(g, g.pellet_3_present, g.pellet_3_x, g.pellet_3_y, pellet_lines[2]);
  pellet(g, g.pellet_4_present, g.pellet_4_x, g.pellet_4_y, pellet_lines[3]);
  pellet(g, g.pellet_5_present, g.pellet_5_x, g.pellet_5_y, pellet_lines[4]);
}
