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

  // The food pellets: present 1 while placed; x 1 to 249, y 25 to 99 once placed.
  float pellet_1_present = 0, pellet_1_x = 0, pellet_1_y = 0;
  float pellet_2_present = 0, pellet_2_x = 0, pellet_2_y = 0;
  float pellet_3_present = 0, pellet_3_x = 0, pellet_3_y = 0;
  float pellet_4_present = 0, pellet_4_x = 0, pellet_4_y = 0;
  float pellet_5_present = 0, pellet_5_x = 0, pellet_5_y = 0;

  // The prey: present 1 while on the field; roll the last appearance roll (0
  // shows it); x and y keep the last placement after the prey is eaten.
  float prey_a_present = 0, prey_a_roll = 0, prey_a_x = 0, prey_a_y = 0;
  float prey_b_present = 0, prey_b_roll = 0, prey_b_x = 0, prey_b_y = 0;
  float prey_c_present = 0, prey_c_roll = 0, prey_c_x = 0, prey_c_y = 0;
  float prey_d_present = 0, prey_d_roll = 0, prey_d_x = 0, prey_d_y = 0;

  // The pools: the shimmer's count and phase, the two row colours (0 until
  // the first shimmer step), and frames in a row with the mouth in a pool.
  float shimmer_counter = 0, shimmer_phase = 0;
  float pool_colour_even = 0, pool_colour_odd = 0;
  float drink_counter = 0;

  // The swallow bulge: on 1 for four drawn frames; drawn from (bulge_x, bulge_y).
  float bulge_active = 0, bulge_frames = 0;
  float bulge_x = 0, bulge_y = 0;

  // The rat: side 0 top, 1 bottom, 2 left, 3 right; heading 0 none, 1 down,
  // 2 up, 3 right, 4 left; (rat_x, rat_y) the top-left of its body's box.
  float rat_timer = 0, rat_side = 0;
  float rat_x = 0, rat_y = 0;
  float rat_heading = 0, rat_step_counter = 0;

  // The end screen: the text colour of the current pass, 0 to 251.
  float end_colour = 0;
};
