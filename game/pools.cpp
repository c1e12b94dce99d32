// The four pools: their shimmer, their rows, and drinking at the mouth.
#include "game/game.h"
#include "game/statement.h"
#include "platform/sound.h"
#include "platform/surface.h"

namespace {

// A pool as it is drawn: its first row's source line and its top-left pixel.
// Every pool is 11 pixels wide and 8 rows high.
struct DrawnPool {
  int first_line;
  float left, top;
};

// Drawn in this order; drinking tests them in another (see pools_step).
constexpr DrawnPool drawn_pools[] = {
    {163, 100, 50},   // upper right
    {171, 50, 50},    // upper left
    {179, 100, 100},  // lower right
    {187, 50, 100},   // lower left
};

std::int32_t colour_of(float game_colour) { return static_cast<std::int32_t>(round_to_int64(game_colour)); }

}  // namespace

void pools_step(GameVars& g) {
  g.shimmer_counter = g.shimmer_counter + 1; at(153);
  if (when(g.shimmer_counter == 50, 154)) {
    if (when(g.shimmer_phase == 0, 156)) {
      g.shimmer_phase = 1; at(156);
    } else if (when(g.shimmer_phase == 1, 157)) {
      g.shimmer_phase = 0; at(157);
    }
    at(158);
    if (when(g.shimmer_phase == 0, 159)) { g.pool_colour_even = 54; at(159); g.pool_colour_odd = 55; at(159); }
    if (when(g.shimmer_phase == 1, 160)) { g.pool_colour_even = 55; at(160); g.pool_colour_odd = 54; at(160); }
    g.shimmer_counter = 0; at(161);
  }

  for (const DrawnPool& p : drawn_pools) {
    for (int row = 0; row < 8; ++row) {
      const float y = p.top + static_cast<float>(row);
      const float colour = static_cast<int>(y) % 2 == 0 ? g.pool_colour_even : g.pool_colour_odd;
      draw_line_or_box(p.left, y, p.left + 10, y, colour_of(colour)); at(p.first_line + row);
    }
  }

  // The mouth is still the previous frame's: this frame's snake step comes later.
  const float mx = g.mouth_x, my = g.mouth_y;
  const bool in_a_pool =
      (when(mx >= 100, 196) && when(mx <= 110, 197) && when(my >= 100, 198) && when(my <= 107, 199)) ||
      (when(mx >= 50, 203) && when(mx <= 60, 204) && when(my >= 50, 205) && when(my <= 57, 206)) ||
      (when(mx >= 50, 210) && when(mx <= 60, 211) && when(my >= 100, 212) && when(my <= 107, 213)) ||
      (when(mx >= 100, 218) && when(mx <= 110, 219) && when(my >= 50, 220) && when(my <= 57, 221));
  if (in_a_pool) {
    at(226);
    g.drink_counter = g.drink_counter + 1; at(227);
    if (when(g.drink_counter == 150, 228)) {
      sound_play_file("gulp.ogg"); at(229);
      g.water = g.water + 10; at(230);
      g.drink_counter = 0; at(231);
    }
    return;
  }
  at(234);
  g.drink_counter = 0; at(235);
}
