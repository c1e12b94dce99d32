/*
 * Drives a virtual nanosecond clock that moves only through advance_to, which sleep_ms and
 * yield_thread both call. Before the clock reaches its target, advance_to runs, in time order,
 * each scripted event, housekeeping tick and redisplay tick that falls due. Housekeeping ticks run
 * the same pieces as the real housekeeping loop, switch to shutdown once it is due, and finish
 * through exit_process, which throws SimExit. Redisplay ticks copy the chosen frame into
 * shown_frame_. Message boxes are recorded and answered from a queue.
 */
#include "platform/host/sim_host.h"

#include "platform/housekeeping.h"
#include "platform/keyboard.h"
#include "platform/presentation.h"

SimHost::SimHost(std::int64_t start_day_ms) : start_day_ms_(start_day_ms) {}

LocalSecond SimHost::local_second() {
  const std::int64_t ms = start_day_ms_ + now_ns_ / 1'000'000;
  // With the default start of 10 h (36,000,000 ms), 1.5 s of virtual time gives ms 36,001,500, so
  // both the second and the second of day are 36001. The second of day wraps at 86400.
  return {ms / 1000, static_cast<int>((ms / 1000) % 86400)};
}

void SimHost::sleep_ms(int ms) { advance_to(now_ns_ + std::int64_t{ms > 0 ? ms : 0} * 1'000'000); }

void SimHost::yield_thread() { advance_to(now_ns_ + yield_ns_); }

BoxAnswer SimHost::message_box(const std::string& caption, const std::string& text, BoxButtons buttons) {
  boxes_.push_back({caption, text, buttons});
  if (buttons == BoxButtons::ok) return BoxAnswer::ok;
  // Yes/no boxes with no queued answer get yes; ok-only boxes take nothing from the queue.
  if (box_answers_.empty()) return BoxAnswer::yes;
  const BoxAnswer a = box_answers_.front();
  box_answers_.pop_front();
  return a;
}

void SimHost::exit_process(int code) { throw SimExit{code}; }

void SimHost::at_ms(double t, std::function<void()> event) {
  events_.emplace(static_cast<std::int64_t>(t * 1e6), std::move(event));
}

void SimHost::press_at(double t, std::int32_t code) {
  at_ms(t, [code] {
    key_press(code);
    key_release(code);
  });
}

void SimHost::type_at(double t, const std::string& text, double gap) {
  for (unsigned char c : text) {
    press_at(t, c);
    t += gap;
  }
}

void SimHost::advance_to(std::int64_t t) {
  if (advancing_) {  // an event that itself waits only moves the clock
    now_ns_ = std::max(now_ns_, t);
    return;
  }
  advancing_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{advancing_};
  for (;;) {
    std::int64_t due = t;
    int which = 0;  // 0 none, 1 event, 2 housekeeping, 3 redisplay
    // An event due exactly at the target still runs, but housekeeping and redisplay must fall
    // strictly before the current due time. On a tie, the event goes first, then housekeeping,
    // then redisplay.
    if (!events_.empty() && events_.begin()->first <= due) due = events_.begin()->first, which = 1;
    if (housekeeping_on_ && next_housekeeping_ns_ < due) due = next_housekeeping_ns_, which = 2;
    if (housekeeping_on_ && next_redisplay_ns_ < due) due = next_redisplay_ns_, which = 3;
    if (which == 0) break;
    now_ns_ = std::max(now_ns_, due);
    if (now_ns_ > limit_ns_) throw SimTimeout();
    if (which == 1) {
      // The event is taken out before it runs, because it may schedule new events or sleep, and a
      // sleep re-enters advance_to.
      auto event = std::move(events_.begin()->second);
      events_.erase(events_.begin());
      event();
    } else if (which == 2) {
      // The next pass is counted from the last due time rather than from now, so ticks that fell
      // behind catch up one per loop.
      next_housekeeping_ns_ += 16'000'000;
      housekeeping_tick();
    } else {
      next_redisplay_ns_ += 16'000'000;
      redisplay_tick();
    }
  }
  now_ns_ = std::max(now_ns_, t);
  if (now_ns_ > limit_ns_) throw SimTimeout();
}

void SimHost::housekeeping_tick() {
  if (!shutting_down_) {
    if (shutdown_due_at_pass_start() || shutdown_due_after_sleeps()) {
      shutting_down_ = true;
      begin_shutdown();
    } else {
      housekeeping_pass();
      return;
    }
  }
  timer_event_poll();
  if (shutdown_may_finish()) finish_shutdown();
}

void SimHost::redisplay_tick() {
  const DisplayChoice choice = choose_frame_to_show(false);
  if (choice.slot && choice.draw) {
    shown_frame_ = choice.slot->buffer;
    shown_frame_.resize(static_cast<std::size_t>(choice.slot->width) * choice.slot->height);
    ++frames_shown_;
  }
  finish_frame_show();
}
