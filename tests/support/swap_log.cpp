#include "tests/support/swap_log.h"

#include <time.h>

#include <chrono>
#include <fstream>
#include <thread>

std::vector<GlEventRecord> read_swap_log(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<GlEventRecord> records;
  GlEventRecord r{};
  while (in.read(reinterpret_cast<char*>(&r), sizeof r)) records.push_back(r);
  return records;
}

GlEventCounts count_gl_events(const std::vector<GlEventRecord>& log, std::size_t from) {
  GlEventCounts counts;
  for (std::size_t i = from; i < log.size(); ++i) {
    if (log[i].event == static_cast<std::uint64_t>(GlEvent::swap)) ++counts.swaps;
    else if (log[i].event == static_cast<std::uint64_t>(GlEvent::upload)) ++counts.uploads;
  }
  return counts;
}

namespace {

// On the clock the log's records are stamped with.
double monotonic_seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

}  // namespace

bool wait_until_drawing_stops(const std::string& path, double quiet_s, double timeout_s) {
  const double start = monotonic_seconds();
  for (;;) {
    const auto log = read_swap_log(path);
    const double now = monotonic_seconds();
    // A program that has drawn nothing at all is not one that stopped.
    if (!log.empty() && now - static_cast<double>(log.back().ns) / 1e9 >= quiet_s) return true;
    if (now - start >= timeout_s) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
