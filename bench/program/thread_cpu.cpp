/*
 * Reads CPU time for a process and each of its threads from /proc stat files, and turns two
 * readings into shares of one core. read_process_cpu notes the monotonic time, then the process
 * line, then each thread under task. The share functions divide CPU seconds gained by wall seconds
 * elapsed.
 */
#include "bench/program/thread_cpu.h"

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// utime and stime of a stat line, and its comm (which may hold spaces and
// parentheses, so it ends at the last ')').
bool parse_stat(const std::string& path, ThreadCpu& out) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return false;
  const auto open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  out.name = line.substr(open + 1, close - open - 1);
  // close + 2 skips the ')' and the space after it, so the stream begins at field 3.
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  // Fields 3 to 13 come before utime (14) and stime (15).
  for (int i = 3; i <= 13; ++i) rest >> field;
  unsigned long long utime = 0, stime = 0;
  rest >> utime >> stime;
  if (!rest) return false;
  // Stat times are clock ticks: 250 ticks at 100 per second give 2.5 s.
  out.seconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return true;
}

double monotonic_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

}  // namespace

ProcessCpu read_process_cpu(int pid) {
  ProcessCpu cpu;
  cpu.wall = monotonic_seconds();
  const std::string dir = "/proc/" + std::to_string(pid);
  ThreadCpu whole;
  // For a process that is gone, only wall is set.
  if (!parse_stat(dir + "/stat", whole)) return cpu;
  cpu.seconds = whole.seconds;
  if (DIR* tasks = opendir((dir + "/task").c_str())) {
    while (const dirent* e = readdir(tasks)) {
      // Skips "." and "..".
      if (e->d_name[0] == '.') continue;
      ThreadCpu t;
      if (parse_stat(dir + "/task/" + e->d_name + "/stat", t)) cpu.threads[std::stoi(e->d_name)] = t;
    }
    closedir(tasks);
  }
  return cpu;
}

double thread_share(const ProcessCpu& before, const ProcessCpu& after, int tid) {
  const auto a = after.threads.find(tid);
  if (a == after.threads.end() || after.wall <= before.wall) return 0;
  const auto b = before.threads.find(tid);
  // A thread started between the readings counts from zero.
  const double start = b == before.threads.end() ? 0 : b->second.seconds;
  // For example, 0.3 s gained over 5 s is 0.06 of a core.
  return (a->second.seconds - start) / (after.wall - before.wall);
}

double process_share(const ProcessCpu& before, const ProcessCpu& after) {
  if (after.wall <= before.wall) return 0;
  return (after.seconds - before.seconds) / (after.wall - before.wall);
}
