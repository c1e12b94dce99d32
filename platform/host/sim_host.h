// The simulated host: a virtual clock that moves only when the game thread
// sleeps or yields. A sleep runs, in order, every housekeeping pass, redisplay
// and scripted event that falls due in the slept span, so the whole program
// runs in one thread, deterministically and faster than real time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/host.h"

// Thrown by exit_process: the run is over with this exit code.
struct SimExit {
  int code;
};

// Thrown when the virtual clock passes the run's time limit.
struct SimTimeout : std::runtime_error {
  SimTimeout() : std::runtime_error("simulated run passed its time limit") {}
};

struct ShownBox {
  std::string caption, text;
  BoxButtons buttons;
};

class SimHost : public Host {
 public:
  // `start_day_ms`: local time of day, in ms since midnight, when the run starts.
  explicit SimHost(std::int64_t start_day_ms = 10 * 3600 * 1000);

  double elapsed_ms() override { return static_cast<double>(now_ns_) / 1e6; }
  LocalSecond local_second() override;
  void sleep_ms(int ms) override;
  void yield_thread() override;
  BoxAnswer message_box(const std::string& caption, const std::string& text,
                        BoxButtons buttons) override;
  [[noreturn]] void exit_process(int code) override;
  void statement_checked(std::int32_t line) override {
    if (statement_hook_) statement_hook_(line);
  }

  // Script.
  void at_ms(double t, std::function<void()> event);
  // A key pressed and released at virtual time t.
  void press_at(double t, std::int32_t code);
  // Keys pressed one after the other, `gap` ms apart, from time t.
  void type_at(double t, const std::string& text, double gap = 20);
  void answer_boxes_with(BoxAnswer answer) { box_answers_.push_back(answer); }
  void set_yield_ns(std::int64_t ns) { yield_ns_ = ns; }
  void set_time_limit_ms(double t) { limit_ns_ = static_cast<std::int64_t>(t * 1e6); }
  void set_housekeeping(bool on) { housekeeping_on_ = on; }
  // Called with the line of every statement check; empty to stop.
  void set_statement_hook(std::function<void(std::int32_t)> hook) { statement_hook_ = std::move(hook); }

  // What happened.
  const std::vector<ShownBox>& boxes() const { return boxes_; }
  // The picture that the window shows now (0xAARRGGBB, width x height).
  const std::vector<std::uint32_t>& shown_frame() const { return shown_frame_; }
  int frames_shown() const { return frames_shown_; }
  double now_ms() const { return static_cast<double>(now_ns_) / 1e6; }
  std::int64_t yield_ns() const { return yield_ns_; }

  // The virtual clock and when the next housekeeping pass and redisplay fall
  // due: a test that rebuilds a run at some moment sets them as they stood.
  struct Clock {
    std::int64_t now_ns, next_housekeeping_ns, next_redisplay_ns;
  };
  Clock clock() const { return {now_ns_, next_housekeeping_ns_, next_redisplay_ns_}; }
  void set_clock(const Clock& c) {
    now_ns_ = c.now_ns, next_housekeeping_ns_ = c.next_housekeeping_ns, next_redisplay_ns_ = c.next_redisplay_ns;
  }

 private:
  void advance_to(std::int64_t t);
  void housekeeping_tick();
  void redisplay_tick();

  std::int64_t start_day_ms_;
  std::int64_t now_ns_ = 0;
  std::int64_t yield_ns_ = 250;
  std::int64_t limit_ns_ = INT64_MAX;
  std::int64_t next_housekeeping_ns_ = 16'000'000;
  std::int64_t next_redisplay_ns_ = 8'000'000;
  bool housekeeping_on_ = true;
  bool shutting_down_ = false;
  bool advancing_ = false;
  std::multimap<std::int64_t, std::function<void()>> events_;
  std::function<void(std::int32_t)> statement_hook_;
  std::deque<BoxAnswer> box_answers_;
  std::vector<ShownBox> boxes_;
  std::vector<std::uint32_t> shown_frame_;
  int frames_shown_ = 0;
};
