// One record of the swap log that swap_log.cpp writes and the benchmark reads.
#pragma once

#include <cstdint>

enum class GlEvent : std::uint64_t { swap = 1, upload = 2 };

struct GlEventRecord {
  std::uint64_t event;  // a GlEvent
  std::uint64_t ns;     // CLOCK_MONOTONIC
};
