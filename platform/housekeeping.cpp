/*
 * Implements the housekeeping and timer-event steps as plain functions over the runtime's shared
 * control words, using acquire loads and release stores. Shutdown runs in this order:
 * begin_shutdown raises exit_requested and wakes its waiters, timer_event_poll then sets bit 2 of
 * threads_done, and finish_shutdown may run once threads_done reads 3.
 */
#include "platform/housekeeping.h"

#include "platform/presentation.h"
#include "platform/runtime.h"
#include "platform/sound.h"

namespace {

constexpr auto acq = std::memory_order_acquire;
constexpr auto rel = std::memory_order_release;

}  // namespace

bool shutdown_due_at_pass_start() { return rt().control.close_request.load(acq) != 0; }

bool shutdown_due_after_sleeps() { return rt().control.program_ended.load(acq) != 0; }

void housekeeping_pass() {
  service_sounds();
  Housekeeping& h = rt().housekeeping;
  // Flips on each pass, so an automatic frame is drawn on every second pass.
  h.round_parity = !h.round_parity;
  if (h.round_parity && rt().presentation.auto_display_mode.load(acq) != 0) render_screen_to_frame();
}

void begin_shutdown() {
  Control& c = rt().control;
  c.exit_requested.store(1, rel);
  c.exit_requested.notify_all();
  c.attention_flag.store(1, rel);
}

bool shutdown_may_finish() { return rt().control.threads_done.load(acq) == 3; }

void finish_shutdown() {
  // The game opens no files, so there are none to close.
  close_sound_output();
  host().exit_process(0);
  __builtin_unreachable();
}

void wait_for_exit_request() {
  std::atomic<std::uint8_t>& exit_requested = rt().control.exit_requested;
  while (!exit_requested.load(acq)) exit_requested.wait(0, acq);
}

bool timer_event_poll() {
  Control& c = rt().control;
  if (!c.exit_requested.load(acq)) return false;
  c.threads_done.fetch_or(2, std::memory_order_acq_rel);
  return true;
}
