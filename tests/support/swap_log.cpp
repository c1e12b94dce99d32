#include "tests/support/swap_log.h"

#include <fstream>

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
