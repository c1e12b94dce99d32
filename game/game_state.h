// The game's variables: created zeroed before the first statement, alive for
// the whole run. Game numbers are float; expressions are evaluated in long
// double and rounded where stored.
#pragma once

#include <cstdint>
#include <string>

struct GameVars {
  // Sound handles.
  std::int32_t music_handle = 0;
  std::int32_t rat_sound_handle = 0;
  std::int32_t end_music_handle = 0;
  std::int32_t win_sound_handle = 0;
  std::int32_t gameover_sound_handle = 0;

  // The snake: heading 1 right, 2 left, 3 down, 4 up; the rear end; the head pixel.
  float direction = 0;
  float snake_x = 0, snake_y = 0;
  float mouth_x = 0, mouth_y = 0;

  float prey_a_points = 0, prey_b_points = 0, prey_c_points = 0, prey_d_points = 0;
  float health = 0;
  float water = 0;
  float level = 0;
  float score = 0;
  float points_needed = 0;
  std::string key_text;
  std::string answer_text;

  // The level's prey rarities and the appearance odds made from them.
  float prey_a_rarity = 0, prey_b_rarity = 0, prey_c_rarity = 0, prey_d_rarity = 0;
  float prey_a_odds = 0, prey_b_odds = 0, prey_c_odds = 0, prey_d_odds = 0;

  // Hunger, the dropping, thirst and key polling.
  float hunger_timer = 0;
  float dropping_x = 0, dropping_y = 0;
  float thirst_timer = 0;
  float key_poll_count = 0;
};
