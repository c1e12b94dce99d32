/*
 * Puts the floating-point unit into extended precision with rounding to nearest, installs the
 * float trap handler and makes the game's variables on the heap, then runs the start-up, the title
 * screen and the levels. play_levels never leaves its loop: each pass starts a level, runs frames
 * until one reports an exit, and sends that exit to the game-over or level-complete screen. The
 * program ends only inside the screens those lead to.
 */
#include <fenv.h>
#include <fpu_control.h>

#include <memory>

#include "game/game.h"
#include "game/statement.h"
#include "platform/control.h"
#include "platform/presentation.h"
#include "platform/sound.h"
#include "platform/surface.h"

namespace {

// Game numbers are computed in x87 extended precision: a 64-bit mantissa,
// rounding to nearest.
void set_extended_precision() {
#if defined(__x86_64__) || defined(__i386__)
  fpu_control_t cw;
  _FPU_GETCW(cw);
  // Clears every precision-control bit and then sets the extended one; on other processors only
  // the rounding mode below is set.
  cw = (cw & ~(_FPU_EXTENDED | _FPU_DOUBLE | _FPU_SINGLE)) | _FPU_EXTENDED;
  _FPU_SETCW(cw);
#endif
  fesetround(FE_TONEAREST);
}

}  // namespace

void start_up(GameVars& g) {
  set_screen_mode(13); at(1);
  request_fullscreen(); at(2);
  g.music_handle = sound_open_file("trumblewick.ogg"); at(3);
  g.rat_sound_handle = sound_open_file("rat.ogg"); at(4);
  g.end_music_handle = sound_open_file("theend.ogg"); at(5);
  g.win_sound_handle = sound_open_file("win.ogg"); at(6);
  g.gameover_sound_handle = sound_open_file("gameover.ogg"); at(7);
  g.direction = 1; at(8);
  g.snake_x = 100; at(9);
  g.snake_y = 50; at(10);
  g.prey_a_points = 150; at(11);
  g.prey_b_points = 450; at(12);
  g.prey_c_points = 600; at(13);
  g.prey_d_points = 700; at(14);
  g.health = 650; at(16);
  g.water = 100; at(17);
}

void play_levels(GameVars& g) {
  for (;;) {
    level_start(g);
    FrameExit exit;
    do exit = run_frame(g);
    while (exit == FrameExit::next_frame);
    if (exit == FrameExit::game_over) {
      // game_over returns only after a continue, with level one lower, so the next pass's level
      // start counts it back up and replays the same level.
      game_over(g);
      continue;
    }
    switch (level_complete(g)) {
      case LevelCompleteExit::next_level:
        break;
      // end_screen never returns, so the fall into the game_over case is never taken from here.
      case LevelCompleteExit::end_screen:
        end_screen(g);
      case LevelCompleteExit::game_over:
        game_over_second_entry(g);
        break;
    }
  }
}

void game_main(GameVars& g) {
  start_up(g);
  title_screen(g);
  play_levels(g);
}

void game_main() {
  set_extended_precision();
  install_float_trap_handler();
  auto vars = std::make_unique<GameVars>();
  game_main(*vars);
}
