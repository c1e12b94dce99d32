// Sound: whole files decoded into memory when they are opened, named by
// handles, played through OpenAL Soft.
//
// The game thread opens, plays, loops, stops and closes sounds; the
// housekeeping thread only watches sounds closed while playing, through
// service_sounds, and marks them for freeing once they have stopped.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

// One open handle. Its fields are the game thread's, with one exception:
// while close_state is 1 the game thread leaves the row alone and the
// housekeeping thread reads the first voice and writes play_state, until it
// stores close_state 2 and hands the row back.
struct SoundSlot {
  std::uint8_t closed = 0;  // every operation refuses the handle
  // The decoded sound: samples at the output rate, channel 0 the only or the
  // left one, channel 1 the right one.
  std::int32_t channels = 0;
  std::vector<std::int16_t> samples[2];
  // One OpenAL buffer and source per channel, 0 while they do not exist.
  std::uint32_t buffers[2] = {0, 0};
  std::uint32_t sources[2] = {0, 0};
  float volume = 1.0f;
  // 0 open; 1 closed while playing, to be freed when it stops; 2 ready to
  // be freed. Release stores hand the row over, acquire loads take it.
  std::atomic<std::uint8_t> close_state{0};
  float positions[2][3] = {};
  std::uint8_t play_state = 0;  // 0 stopped or never started, 1 playing, 2 paused
  // Positions and volume not yet given to newly made voices.
  bool settings_pending = false;
  bool in_use = false;  // false for a freed row
};

// The rows, numbered from 1: the number of a row is its handle. Rows live in
// blocks that never move (block k holds 16 << k rows), so the housekeeping
// thread can walk the rows while the game thread adds more.
class SoundTable {
 public:
  SoundTable() = default;
  SoundTable(const SoundTable&) = delete;
  SoundTable& operator=(const SoundTable&) = delete;
  ~SoundTable();

  // The number of rows made so far; any thread.
  std::int32_t row_count() const { return rows_.load(std::memory_order_acquire); }
  // Row n, 1 <= n <= row_count().
  SoundSlot& row(std::int32_t n);
  // Game thread: a row for a new sound, the most recently freed one first;
  // 0 when no memory is left for a new block.
  std::int32_t take_row();
  // Game thread: puts row n back for reuse.
  void give_back_row(std::int32_t n);

  void* device = nullptr;   // ALCdevice*
  void* context = nullptr;  // ALCcontext*

 private:
  static constexpr int block_count = 28;  // 16 * (2^28 - 1) rows hold every positive handle
  SoundSlot* blocks_[block_count] = {};
  // Published with release after the block of a new row is in place, so a
  // reader that loads it with acquire sees every block up to that row.
  std::atomic<std::int32_t> rows_{0};
  std::vector<std::int32_t> free_rows_;  // game thread only; the last freed on top
};

// Opens the default output device and makes its context current; ends the
// process with 111 when there is no device, 222 when there is no context.
// Called once at program start, before any other thread runs.
void init_sound_output();
// Closes the output device; the shutdown calls it just before the process ends.
void close_sound_output();

// Game thread. Reads and decodes the whole file (relative to the current
// folder); 0 on any failure, silently.
std::int32_t sound_open_file(std::string_view name);
void play_sound(std::int32_t handle);
void loop_sound(std::int32_t handle);
void stop_sound(std::int32_t handle);
void close_sound(std::int32_t handle);
// Opens the file, plays it once and closes it; it is freed after it ends.
void sound_play_file(std::string_view name);

// Housekeeping thread, once per pass: moves every sound closed while
// playing to close state 2 once it has stopped.
void service_sounds();
