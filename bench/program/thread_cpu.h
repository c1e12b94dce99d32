// CPU time of a process and of each of its threads, read from /proc, for
// telling apart where a running program spends its processor.
#pragma once

#include <map>
#include <string>

struct ThreadCpu {
  std::string name;  // the thread's comm
  double seconds = 0;  // user + system
};

struct ProcessCpu {
  double seconds = 0;                  // the whole process, ended threads included
  std::map<int, ThreadCpu> threads;    // by thread id
  double wall = 0;                     // CLOCK_MONOTONIC when read, seconds
};

// Nothing (seconds 0, no threads) once the process is gone.
ProcessCpu read_process_cpu(int pid);

// A thread's share of one core between two readings.
double thread_share(const ProcessCpu& before, const ProcessCpu& after, int tid);
double process_share(const ProcessCpu& before, const ProcessCpu& after);
// The summed share of the threads for which `pick(tid, name)` holds.
template <typename Pick>
double threads_share(const ProcessCpu& before, const ProcessCpu& after, Pick pick) {
  double share = 0;
  for (const auto& [tid, t] : after.threads)
    if (pick(tid, t.name)) share += thread_share(before, after, tid);
  return share;
}
