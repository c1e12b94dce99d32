// The real host: the steady clock, nanosleep, sched_yield, the X11 message
// box and _exit.
#pragma once

#include <chrono>

#include "platform/host/host.h"

class RealHost : public Host {
 public:
  RealHost();
  double elapsed_ms() override;
  LocalSecond local_second() override;
  void sleep_ms(int ms) override;
  void yield_thread() override;
  BoxAnswer message_box(const std::string& caption, const std::string& text,
                        BoxButtons buttons) override;
  [[noreturn]] void exit_process(int code) override;

 private:
  std::chrono::steady_clock::time_point start_;
};
