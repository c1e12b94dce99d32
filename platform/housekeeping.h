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

#include <atomic>

// How the housekeeping thread learns the system's lock states; the window
// layer installs it. Returns false when nothing can be known.
struct LockStates { bool caps, num, scroll; };
using LockStateReader = bool (*)(LockStates&);

struct Housekeeping {
  bool round_parity = false;  // housekeeping thread only
  // The first reading of the lock states is where the record starts: a lock
  // that is already on when the program starts was not switched on.
  bool lock_states_known = false;
  // Installed on the main thread, called on the housekeeping thread.
  std::atomic<LockStateReader> lock_state_reader{nullptr};
};

bool shutdown_due_at_pass_start();  // close_request set
bool shutdown_due_after_sleeps();   // program_ended set
// Services sounds; in every second round makes an automatic frame, in the
// others brings the lock-key record in line with the system.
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

void set_lock_state_reader(LockStateReader reader);
