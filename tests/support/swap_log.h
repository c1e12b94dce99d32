// What a program run with the swap_log preload (bench/program/swap_log.cpp)
// did on the screen: its buffer swaps and texture uploads, read back from
// the log that TW_SWAP_LOG names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench/program/swap_log_record.h"

// Every record written so far, oldest first; empty if there is no log yet.
std::vector<GlEventRecord> read_swap_log(const std::string& path);

struct GlEventCounts {
  int swaps = 0;
  int uploads = 0;
};
// The swaps and uploads among the records from index `from` on.
GlEventCounts count_gl_events(const std::vector<GlEventRecord>& log, std::size_t from = 0);

// Waits until the program has drawn nothing, no swap and no upload, for a
// while, as a paused game draws nothing while one in play swaps 60 times a
// second: for `quiet_s`, or, if a busy machine made it draw more slowly,
// five times the longest gap between its last drawings (up to 2 s). Empty
// then, else what it saw.
std::string wait_until_drawing_stops(const std::string& path, double quiet_s = 0.5, double timeout_s = 5);
