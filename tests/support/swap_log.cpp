/*
 * Reads the fixed-size records that a preloaded logger appends to a file, counts the swaps and
 * uploads among them, and polls that file until drawing goes quiet. wait_until_drawing_stops reads
 * the log once to size its quiet time from recent gaps. It then re-reads the whole file every 20
 * ms through XSession::wait_until. Each check compares the newest record's stamp with the
 * monotonic clock.
 */
#include "tests/support/swap_log.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "tests/support/xsession.h"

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

std::string wait_until_drawing_stops(const std::string& path, double quiet_s, double timeout_s) {
  const double start = monotonic_seconds();
  const auto before = read_swap_log(path);
  double longest_gap = 0;
  // Looks at the gaps between the last 31 records, or between all of them when there are 31 or
  // fewer. With fewer than two records the loop does not run and longest_gap stays 0.
  for (std::size_t i = before.size() > 30 ? before.size() - 30 : 1; i < before.size(); ++i)
    longest_gap = std::max(longest_gap, static_cast<double>(before[i].ns - before[i - 1].ns) / 1e9);
  // Example: with quiet_s 0.5 and a longest gap of 0.3 s, the quiet time is max(0.5, min(2, 1.5))
  // = 1.5 s. A 16 ms gap at 60 swaps a second gives 0.08, so 0.5 stands.
  const double quiet = std::max(quiet_s, std::min(2.0, 5 * longest_gap));
  std::vector<GlEventRecord> log;
  double since = 0;
  const bool stopped = XSession::wait_until(
      [&] {
        log = read_swap_log(path);
        // A program that has drawn nothing at all is not one that stopped.
        since = log.empty() ? 0 : monotonic_seconds() - static_cast<double>(log.back().ns) / 1e9;
        return !log.empty() && since >= quiet;
      },
      timeout_s, 0.02);
  if (stopped) return {};
  if (log.empty()) return "nothing drawn at all: no records in " + path;
  char text[160];
  // The count is of the records appended since the first read, not of all records in the log.
  std::snprintf(text, sizeof text,
                "still drawing after %.1f s: %zu drawings since, the last %.3f s before the end (%.2f s of quiet wanted)",
                monotonic_seconds() - start, log.size() - before.size(), since, quiet);
  return text;
}
