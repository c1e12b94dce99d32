// The ten levels: each row's title, the score that completes it and the
// rarity of each kind of prey, in the order the level start assigns them.
#pragma once

struct LevelRow {
  const char* title;
  float points_needed;
  float prey_d_rarity, prey_c_rarity, prey_b_rarity, prey_a_rarity;
};

inline constexpr int level_count = 10;

inline constexpr LevelRow level_table[level_count] = {
    {"LEVEL 1", 5000, 3, 2, 1, 1},
    {"LEVEL 2", 5000, 5, 4, 2, 1},
    {"LEVEL 3", 9000, 6, 5, 3, 2},
    {"LEVEL 4", 9000, 8, 6, 4, 3},
    {"LEVEL 5", 11000, 12, 10, 8, 6},
    {"LEVEL 6", 11000, 15, 14, 12, 9},
    {"LEVEL 7", 13000, 18, 14, 11, 9},
    {"LEVEL 8", 13000, 22, 19, 17, 12},
    {"LEVEL 9", 15000, 26, 23, 20, 15},
    {"LEVEL 10 FINAL", 15000, 33, 25, 22, 19},
};
