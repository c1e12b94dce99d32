// The title screen, shown once, and the level start that runs before the
// first frame of every level.
#include "game/game.h"
#include "game/level_table.h"
#include "game/statement.h"
#include "platform/keyboard.h"
#include "platform/presentation.h"
#include "platform/sound.h"
#include "platform/surface.h"
#include "platform/text.h"

void title_screen(GameVars&) {
  print_statement({"TRUMBLEWICK"}); at(18);
  print_statement({"DON'T GET SNAKE HEALTH OVER 2000!!"}); at(19);
  print_statement({""}); at(20);
  print_statement({""}); at(21);
  print_statement({""}); at(22);
  print_statement({"PRESS ANY KEY TO START GAME"}); at(23);
  sleep_or_key(0); at(24);
}

void level_start(GameVars& g) {
  at(26);
  clear_screen(); at(27);
  autodisplay_on(); at(28);
  // The level is counted here, which is why a continue lowers it first and why the level-complete
  // codes skip levels.
  g.level = g.level + 1; at(29);
  g.score = 0; at(31);
  // Row n of the table stands on lines 22 + 10n to 30 + 10n.
  for (int n = 1; n <= level_count; ++n) {
    const int l = 10 * n;
    const LevelRow& row = level_table[n - 1];
    if (when(g.level == n, 22 + l)) {
      locate_cursor(9, 1); at(23 + l);
      print_statement({row.title}); at(24 + l);
      g.points_needed = row.points_needed; at(25 + l);
      g.prey_d_rarity = row.prey_d_rarity; at(26 + l);
      g.prey_c_rarity = row.prey_c_rarity; at(27 + l);
      g.prey_b_rarity = row.prey_b_rarity; at(28 + l);
      g.prey_a_rarity = row.prey_a_rarity; at(29 + l);
      sleep_or_key(7); at(30 + l);
    }
  }
  // Level 1 prey A has rarity 1 and so odds of 200. The appearance roll takes the floor of a
  // random draw times these odds, and only a result of 0 lets the prey appear.
  g.prey_d_odds = g.prey_d_rarity * 200; at(134);
  g.prey_c_odds = g.prey_c_rarity * 200; at(135);
  g.prey_b_odds = g.prey_b_rarity * 200; at(136);
  g.prey_a_odds = g.prey_a_rarity * 200; at(137);
  // The music loops from here until game over or level complete stops it.
  loop_sound(g.music_handle); at(140);
}
