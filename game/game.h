// The game program and its places.
#pragma once

#include "game/game_state.h"

// The whole game; never returns (the program ends inside it).
[[noreturn]] void game_main();
// The same, on variables that a test can look at.
[[noreturn]] void game_main(GameVars& g);

// Where a pass of the frame loop leaves to.
enum class FrameExit { next_frame, level_complete, game_over };
// Where a completed level leads.
enum class LevelCompleteExit { next_level, end_screen, game_over };

void start_up(GameVars& g);
void title_screen(GameVars& g);
// The levels after the title, each from its start, for good.
[[noreturn]] void play_levels(GameVars& g);
// Clears, counts the level up and shows its title; sets the level's target and prey odds.
void level_start(GameVars& g);
// One pass of the frame loop, steps 1 to 12.
FrameExit run_frame(GameVars& g);

// The steps of the frame that the frame loop owns.
void frame_start(GameVars& g);
void status_lines(GameVars& g);
void snake_step(GameVars& g);
void hunger_step(GameVars& g);
FrameExit end_of_frame_tests(GameVars& g);
void key_polling(GameVars& g);

// Steps 3, 5 and 6: the pools with drinking, the swallow bulge, the rat.
void pools_step(GameVars& g);
void bulge_step(GameVars& g);
void rat_step(GameVars& g);

// Steps 7 to 9: the prey's appearance rolls, the food pellets, the prey.
void prey_appearance_rolls(GameVars& g);
void food_pellet_step(GameVars& g);
void prey_step(GameVars& g);

// The screens after the frame loop. Game over stops the music and clears
// the page; its second entry, for a level whose bonus overfed the snake,
// keeps the level-complete lines. Both return only for a continue, with
// `level` one lower so that the level start replays it; any other answer
// ends the program.
void game_over(GameVars& g);
void game_over_second_entry(GameVars& g);
// Pays the level's bonus and reads the level codes.
LevelCompleteExit level_complete(GameVars& g);
// The last screen; the program ends in it.
[[noreturn]] void end_screen(GameVars& g);
