#include "platform/host/real_host.h"

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/host/message_box.h"

RealHost::RealHost() : start_(std::chrono::steady_clock::now()) {}

double RealHost::elapsed_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

LocalSecond RealHost::local_second() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  if (t == static_cast<std::time_t>(-1) || !localtime_r(&t, &local)) return {static_cast<std::int64_t>(t), -1};
  return {static_cast<std::int64_t>(t), local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec};
}

void RealHost::sleep_ms(int ms) {
  if (ms <= 0) {
    sched_yield();
    return;
  }
  timespec want{ms / 1000, (ms % 1000) * 1'000'000L};
  while (nanosleep(&want, &want) != 0 && errno == EINTR) {
  }
}

// A zero-length sleep must not be nanosleep(0): on Linux that sleeps about
// 80 us of timer slack, and the game yields 6000 times a frame.
void RealHost::yield_thread() { sched_yield(); }

BoxAnswer RealHost::message_box(const std::string& caption, const std::string& text, BoxButtons buttons) {
  return show_message_box(caption, text, buttons);
}

void RealHost::exit_process(int code) { _exit(code); }
