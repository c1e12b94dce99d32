// The time-of-day clock and the pseudo-random numbers. Every random number of
// the game is drawn by reseeding from the clock first, so a draw depends only
// on the clock step it falls in and on how many draws came before it.
#pragma once

#include <cstdint>

struct ClockRandom {
  // Local time of day, in ms since midnight, at the whole second on which the
  // clock started; 0 if the time of day could not be read.
  std::uint32_t start_day_ms = 0;
  // The elapsed-time counter at that same moment.
  std::int32_t start_clock_ms = 0;
  // 24 bits in use; the low byte is moved only by next_random.
  std::uint32_t random_state = 0x050000;
};

// Program start, before the game's first statement: waits for the next whole
// second of system time and fixes the clock on it.
void start_clock();

// Seconds since local midnight in steps of 1/18.2 s, 0 to 86400.
float seconds_since_midnight();
// Bits 8 to 23 of the state from the top half of the seed's double pattern.
void reseed_random(double seed);
// Advances the state one step; the new state / 2^24, in [0, 1).
float next_random();
float floor_single(float x);

// A whole number from 0 to n - 1: reseed from the clock, draw, scale by n with
// one rounding to single, round down. The game writes it as its two
// statements, each with its own line: `reseed_random(seconds_since_midnight())`
// and `floor_single(next_random() * n)`, the product widened to long double so
// that it rounds once, where it is passed.
float clock_seeded_draw(float n);
