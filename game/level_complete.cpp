// The level-complete screen: the score, the bonus of health and water, the
// limit of 2000 health, and the codes read at its prompt.
#include "game/game.h"
#include "game/statement.h"
#include "platform/line_input.h"
#include "platform/sound.h"
#include "platform/surface.h"
#include "platform/text.h"

// From level 10 on, the function returns before anything is printed or paid. Otherwise the bonus
// is added first and only then checked. For example, health 1600 becomes 2100 and leads to the
// game-over second entry, which keeps the lines already printed.
LevelCompleteExit level_complete(GameVars& g) {
  at(684);
  stop_sound(g.music_handle); at(685);
  clear_screen(); at(686);
  if (when(g.level >= 10, 687)) return LevelCompleteExit::end_screen;
  print_statement({"SCORE:", number(g.score)}); at(688);
  print_statement({"TIME TO FEED SNAKE..."}); at(689);
  g.health = g.health + 500; at(690);
  g.water = g.water + 100; at(691);
  if (when(g.health > 2000, 692)) return LevelCompleteExit::game_over;
  play_sound(g.win_sound_handle); at(693);
  print_statement({"YOU WIN!!! GOING TO NEXT LEVEL!! :)"}); at(694);
  prompt_statement(g.answer_text); at(697);
  const std::string& a = g.answer_text;
  // Each code is matched against the same answer, so at most one applies. The level start adds one
  // more level, so after level 3 the code wubo gives level 5 here and level 6 to play.
  if (when(a == "zimt", 698)) { g.level = g.level + 1; at(698); }
  if (when(a == "wubo", 699)) { g.level = g.level + 2; at(699); }
  if (when(a == "hylp", 700)) { g.water = g.water + 100; at(700); }
  if (when(a == "dacz", 701)) { g.health = g.health + 200; at(701); }
  stop_sound(g.win_sound_handle); at(702);
  // For example, level 9 with wubo becomes 11 and goes to the end screen.
  if (when(g.level >= 10, 703)) return LevelCompleteExit::end_screen;
  return LevelCompleteExit::next_level;
}
