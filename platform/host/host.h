// The host: the only way the runtime reaches real time and the operating
// system. The real program uses RealHost; tests use SimHost, whose clock moves
// only when the game thread sleeps or yields.
#pragma once

#include <cstdint>
#include <string>

enum class BoxButtons { ok, yes_no };
enum class BoxAnswer { ok, yes, no };

struct LocalSecond {
  std::int64_t epoch_second;  // whole seconds of system time
  int second_of_day;          // hour * 3600 + minute * 60 + second, local time; -1 if unknown
};

class Host {
 public:
  virtual ~Host() = default;

  // Milliseconds of real time since the process started (fractions kept).
  virtual double elapsed_ms() = 0;
  // The current whole second of system time and its local time of day.
  virtual LocalSecond local_second() = 0;

  virtual void sleep_ms(int ms) = 0;
  // Gives up the processor once without sleeping.
  virtual void yield_thread() = 0;

  // A modal box owned by the game window; blocks the calling thread until answered.
  virtual BoxAnswer message_box(const std::string& caption, const std::string& text,
                                BoxButtons buttons) = 0;

  // Ends the process at once; no destructor of the game or the runtime runs.
  [[noreturn]] virtual void exit_process(int code) = 0;

  // Each statement check, with its source line, right after it clears the
  // attention flag. The real program has no use for it; a test host can
  // record the lines (and raise the flag again to see every statement).
  virtual void statement_checked(std::int32_t /*line*/) {}
};
