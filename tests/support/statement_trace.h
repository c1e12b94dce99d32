// Reading back the source lines that the statement check sees. The host keeps
// the game paused after every statement; the pause's sleep raises an error,
// whose box names the line and pauses the next statement again. Waits keep
// their time: every sleep still moves the clock, and the checks that waits
// run between their sleeps (line 0) are left out of the trace.
#pragma once

#include <string>
#include <vector>

#include "platform/host/sim_host.h"

class TraceHost : public SimHost {
 public:
  using SimHost::SimHost;

  void start_trace();
  // Stops tracing and returns the lines seen since start_trace.
  std::vector<int> stop_trace();

  void sleep_ms(int ms) override;
  BoxAnswer message_box(const std::string& caption, const std::string& text, BoxButtons buttons) override;

 private:
  bool tracing_ = false;
  std::vector<int> lines_;
};
