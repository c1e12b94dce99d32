// The process entry: the start-up order, the three threads, and the window's
// event loop on the main thread. The process ends only through
// host().exit_process: the shutdown, the end statement's road, or a start-up
// failure.
#include <pthread.h>

#include <thread>

#include "game/game.h"
#include "platform/clock_random.h"
#include "platform/control.h"
#include "platform/host/glut_window.h"
#include "platform/host/program_folder.h"
#include "platform/host/real_host.h"
#include "platform/housekeeping.h"
#include "platform/runtime.h"
#include "platform/sound.h"

namespace {

// Names that tools (top -H, perf, the program benchmark) tell the threads by.
void name_this_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

void timer_event_thread() {
  name_this_thread("timer-event");
  while (!timer_event_poll()) wait_for_exit_request();
}

void housekeeping_thread() {
  name_this_thread("housekeeping");
  for (;;) {
    if (shutdown_due_at_pass_start()) break;
    host().sleep_ms(15);
    host().sleep_ms(1);
    if (shutdown_due_after_sleeps()) break;
    housekeeping_pass();
  }
  begin_shutdown();
  while (!shutdown_may_finish()) host().sleep_ms(16);
  finish_shutdown();
}

}  // namespace

int main() {
  // Never freed: the process ends by _exit with the other threads still on them.
  auto* real_host = new RealHost;
  auto* runtime = new Runtime;
  runtime->host = real_host;
  install_runtime(runtime);
  install_out_of_memory_handler();

  init_sound_output();
  enter_program_folder();
  start_clock();

  // Detached: no thread is ever joined; the process exit ends them all.
  std::thread([] {
    name_this_thread("game");
    game_main();
  }).detach();
  std::thread(timer_event_thread).detach();
  std::thread(housekeeping_thread).detach();

  run_window();
}
