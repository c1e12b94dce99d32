// The game-over screen: the snake has died, and only the continue code
// brings it back, at the start of the level it died in.
#include "game/game.h"
#include "game/statement.h"
#include "platform/control.h"
#include "platform/line_input.h"
#include "platform/sound.h"
#include "platform/surface.h"
#include "platform/text.h"

namespace {

// From the second entry on, both roads are one. Nothing of it is seen until
// the prompt turns automatic presentation on.
void snake_has_died(GameVars& g) {
  at(667);
  play_sound(g.gameover_sound_handle); at(668);
  print_statement({"SNAKE HAS DIED! GAME OVER!! :("}); at(669);
  prompt_statement(g.answer_text); at(671);
  if (when(g.answer_text == "qofu", 672)) {
    g.level = g.level - 1; at(673);
    g.health = g.health + 500; at(674);
    g.water = g.water + 100; at(675);
    stop_sound(g.gameover_sound_handle); at(676);
    return;
  }
  // Closed, not stopped: the sound plays to its end under the end statement.
  close_sound(g.gameover_sound_handle); at(679);
  end_statement();
}

}  // namespace

void game_over(GameVars& g) {
  at(664);
  stop_sound(g.music_handle); at(665);
  clear_screen(); at(666);
  snake_has_died(g);
}

void game_over_second_entry(GameVars& g) { snake_has_died(g); }
