// The housekeeping thread's work, cut into the pieces between its sleeps so
// that the real thread and the simulated host run the same code.
//
// The real loop is:
//   for (;;) {
//     if (shutdown_due_at_pass_start()) break;
//     sleep 15 ms; sleep 1 ms;
//     if (shutdown_due_after_sleeps()) break;
//     housekeeping_pass();
//   }
//   begin_shutdown(); while (!shutdown_may_finish()) sleep 16 ms; finish_shutdown();
#pragma once

struct Housekeeping {
  bool round_parity = false;  // housekeeping thread only
};

bool shutdown_due_at_pass_start();  // close_request set
bool shutdown_due_after_sleeps();   // program_ended set
// Services sounds; in every second round makes an automatic frame. (The
// lock keys come with the window's other keys, in order, so no round polls
// their states.)
void housekeeping_pass();
void begin_shutdown();
bool shutdown_may_finish();
[[noreturn]] void finish_shutdown();

// The timer-event thread's one duty: end on exit_requested and say so.
// Returns true once it has ended.
bool timer_event_poll();
// Blocks until exit_requested is set; begin_shutdown wakes it. The real
// timer-event thread waits here between polls: a 1 ms poll loop would
// cost a tenth of a core on a virtual machine for a word that changes once.
void wait_for_exit_request();
