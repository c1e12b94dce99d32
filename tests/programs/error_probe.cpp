// A test-only build of the program: the real process entry, runtime and
// window with a small game of its own in place of the real one, which meets
// the run-time and critical errors, the prompt and the end statement on
// purpose, for the end-to-end tests, and runs out of memory on the game or
// the housekeeping thread, or everywhere at once. TW_PROBE chooses which;
// the shipped program is not built from this file.
#include <dlfcn.h>

#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/game.h"
#include "game/statement.h"
#include "platform/control.h"
#include "platform/keyboard.h"
#include "platform/line_input.h"
#include "platform/presentation.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "tests/unit/failing_allocations.h"

void game_main() {
  install_float_trap_handler();
  const char* chosen = std::getenv("TW_PROBE");
  const std::string probe = chosen ? chosen : "";
  // No memory for a frame's pixels from here on: the housekeeping thread's
  // first automatic frame needs them.
  if (probe == "memory-housekeeping") FailingAllocations::fail_on_every_thread(page_bytes * sizeof(std::uint32_t));
  set_screen_mode(13); at(1);
  request_fullscreen(); at(2);
  set_text_colors(15, 1); at(3);
  clear_screen(); at(4);
  print_text("PROBE " + probe, true); at(5);
  if (probe == "error" || probe == "key_then_error" || probe == "manual_error") {
    // As in play: the error comes once the window is there and shown.
    if (probe == "key_then_error") { sleep_or_key(0); at(708); }
    // In play the frames are shown by hand, so none comes while the box waits.
    if (probe == "manual_error") { display_now(); at(707); }
    raise_runtime_error(5); at(709);
    print_text("GOING ON", true); at(710);
  } else if (probe == "trap") {
    feenableexcept(FE_DIVBYZERO);
    volatile double zero = 0;
    volatile double quotient = 1 / zero;
    (void)quotient;
  } else if (probe == "memory") {
    raise_runtime_error(516); at(6);
  } else if (probe == "memory-game") {
    const std::size_t screenful = text_columns * text_rows;
    FailingAllocations no_memory(screenful);
    print_text(std::string(screenful, '*'), false); at(6);
  } else if (probe == "memory-exhausted") {
    // The heap can grow no more, on every thread: the allocation limit of
    // the preloaded memory_limit library (without it the probe cannot run).
    const auto exhaust = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "tw_exhaust_memory"));
    if (!exhaust) {
      std::fputs("memory-exhausted needs LD_PRELOAD of libmemory_limit.so\n", stderr);
      std::_Exit(3);
    }
    sleep_or_key(1); at(6);  // as in play, while the window is there
    exhaust();
    print_text(std::string(text_columns * text_rows, '*'), false); at(7);
  } else if (probe == "prompt") {
    std::string answer;
    prompt_statement(answer); at(671);
    print_text("ANSWER " + answer, true); at(672);
  }
  end_statement();
}
