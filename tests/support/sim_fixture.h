// A fresh runtime on the simulated host, installed for the duration of a test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/host/sim_host.h"
#include "platform/runtime.h"

class SimRuntime {
 public:
  // Starts the clock as the program does, on a whole second: the host's clock
  // stands 1 ms before `start_day_ms` (local time of day, ms since midnight),
  // so a whole second there is where the clock starts, 1 ms into the run.
  explicit SimRuntime(std::int64_t start_day_ms = 10 * 3600 * 1000);
  ~SimRuntime();
  SimHost& host() { return host_; }
  Runtime& runtime() { return *runtime_; }
  Surface& page() { return runtime_->surface; }
  // Runs `body` (normally the game) until the simulated process exits;
  // returns the exit code. A body that returns gives -1.
  int run(const std::function<void()>& body);
  // Runs `body` and returns the source line of every statement it ran, in
  // order: the attention flag is raised again after every check, so that
  // every statement's check is seen. Waits keep their time; the checks that
  // they run between their sleeps (line 0) are left out.
  std::vector<int> trace_statements(const std::function<void()>& body);

 private:
  SimHost host_;
  std::unique_ptr<Runtime> runtime_;
};

// A test with its own simulated runtime and the 320 x 200 page set up.
class SimTest : public ::testing::Test {
 protected:
  SimTest();
  SimRuntime sim;
  Surface& page() { return sim.page(); }
  int pixel(int x, int y) { return page().pixels[y * 320 + x]; }
};
