// The four prey: the appearance rolls for the absent ones (frame step 7, in
// the order C, B, A, D) and their placement, drawing and eating (step 9, in
// the order A, B, C, D).
#include "game/game.h"
#include "game/pellets.h"
#include "game/statement.h"
#include "platform/clock_random.h"
#include "platform/sound.h"
#include "platform/surface.h"

namespace {

struct RollLines {
  int present_test, reseed, draw, after;
};

struct PreyLines {
  int roll_test;
  PlacementLines place;
  int drawing_start, plot, head_test, gulp, score, absent, health;
};

// The references bind to the GameVars fields, so the rolls and placements write the game's own
// variables. Each Prey is built for a single call and must not outlive g.
struct Prey {
  float& present;
  float& roll;
  float& x;
  float& y;
  const float& points;
  const float& odds;
  int colour;
  RollLines roll_lines;
  PreyLines lines;
};

Prey prey_a(GameVars& g) {
  return {g.prey_a_present, g.prey_a_roll, g.prey_a_x, g.prey_a_y, g.prey_a_points, g.prey_a_odds, 10,
          {446, 447, 448, 449},
          {538, {539, 540, 541, 542, 543, 544, 545, 546, 547}, 548, 549, 550, 551, 552, 553, 554}};
}

Prey prey_b(GameVars& g) {
  return {g.prey_b_present, g.prey_b_roll, g.prey_b_x, g.prey_b_y, g.prey_b_points, g.prey_b_odds, 11,
          {442, 443, 444, 445},
          {559, {560, 561, 562, 563, 564, 565, 566, 567, 568}, 569, 570, 571, 572, 573, 574, 575}};
}

Prey prey_c(GameVars& g) {
  return {g.prey_c_present, g.prey_c_roll, g.prey_c_x, g.prey_c_y, g.prey_c_points, g.prey_c_odds, 7,
          {438, 439, 440, 441},
          {580, {581, 582, 583, 584, 585, 586, 587, 588, 589}, 590, 591, 592, 593, 594, 595, 596}};
}

Prey prey_d(GameVars& g) {
  return {g.prey_d_present, g.prey_d_roll, g.prey_d_x, g.prey_d_y, g.prey_d_points, g.prey_d_odds, 15,
          {450, 451, 452, 453},
          {601, {602, 603, 604, 605, 606, 607, 608, 609, 610}, 611, 612, 613, 614, 615, 616, 617}};
}

// A present prey keeps its last roll, which is the 0 that let it appear, so it stays drawn and
// edible until eaten. Only absent prey roll again.
void appearance_roll(const Prey& p) {
  const RollLines& l = p.roll_lines;
  if (!when(p.present == 1, l.present_test)) {
    reseed_random(seconds_since_midnight()); at(l.reseed);
    p.roll = floor_single(next_random() * static_cast<long double>(p.odds)); at(l.draw);
  }
  at(l.after);
}

// A prey whose roll is not 0 is skipped completely: it is not placed, drawn or edible this frame.
void place_draw_and_eat(GameVars& g, const Prey& p) {
  const PreyLines& l = p.lines;
  if (when(p.roll != 0, l.roll_test)) return;
  place_at_random(p.present, p.x, p.y, l.place);
  at(l.drawing_start);
  plot_point(p.x, p.y, p.colour); at(l.plot);
  // The head must land exactly on the prey's stored pixel; both values are whole numbers held in
  // floats.
  if (when(g.mouth_x == p.x && g.mouth_y == p.y, l.head_test)) {
    sound_play_file("gulp.ogg"); at(l.gulp);
    // Eating adds the prey's points (150, 450, 600 or 700 as set at start-up) but costs 10 health.
    // The prey then becomes absent and rolls again next frame.
    g.score = g.score + p.points; at(l.score);
    p.present = 0; at(l.absent);
    g.health = g.health - 10; at(l.health);
  }
}

}  // namespace

// All four rolls happen before the pellet step and before any prey is placed, in a different order
// from prey_step. Both orders decide the sequence of reseeds and random draws.
void prey_appearance_rolls(GameVars& g) {
  appearance_roll(prey_c(g));
  appearance_roll(prey_b(g));
  appearance_roll(prey_a(g));
  appearance_roll(prey_d(g));
}

void prey_step(GameVars& g) {
  place_draw_and_eat(g, prey_a(g));
  place_draw_and_eat(g, prey_b(g));
  place_draw_and_eat(g, prey_c(g));
  place_draw_and_eat(g, prey_d(g));
}
