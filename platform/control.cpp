#include "platform/control.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include <unistd.h>

#include "platform/keyboard.h"
#include "platform/presentation.h"
#include "platform/runtime.h"
#include "platform/text.h"

namespace {

constexpr auto acq = std::memory_order_acquire;
constexpr auto rel = std::memory_order_release;

// exit_process does not return; the compiler cannot see that through a virtual call.
[[noreturn]] void exit_now(int code) {
  host().exit_process(code);
  __builtin_unreachable();
}

bool is_critical(std::int32_t code) { return code == 11 || (code >= 502 && code <= 518); }

// Memory set aside at start-up for the critical box: when memory has run
// out, the box's texts, the X client's connection and its window need some
// too (under 100 KiB, measured). The first critical error gives it back to
// the allocator just before it makes them. Its pages are written, so that
// they are really held. Relaxed: set before the other threads start, and
// taken by one exchange, so that it is freed once; its bytes mean nothing.
constexpr std::size_t box_reserve_bytes = 1 << 20;
std::atomic<void*> box_reserve{nullptr};

// Out of memory is one of the reasons to be here, so the texts are made only
// after the reserve is given back, and a box that cannot be shown for want
// of memory even then ends the process all the same.
[[noreturn]] void critical_error(std::int32_t code) {
  std::free(box_reserve.exchange(nullptr, std::memory_order_relaxed));
  char caption[32] = "Critical Error";
  const char* text = "Division by zero";
  if (code != 11) {
    std::snprintf(caption, sizeof caption, "Critical Error #%d", static_cast<int>(code - 500));
    text = "Out of memory";
  }
  try {
    host().message_box(caption, text, BoxButtons::ok);
  } catch (const std::bad_alloc&) {
  }
  exit_now(critical_error_exit_code);
}

std::terminate_handler previous_terminate = nullptr;

// An exception that nothing catches ends here, on the thread that threw it,
// with nothing unwound. Places that can do without the memory catch their
// std::bad_alloc first (a sound that cannot be opened is handle 0, the line
// input's page copies have codes of their own), so only the failures that
// nothing handles arrive here, from any thread, the window's callbacks too.
// Any other exception ends the process as it did before.
[[noreturn]] void on_terminate() {
  if (const std::exception_ptr uncaught = std::current_exception()) {
    try {
      std::rethrow_exception(uncaught);
    } catch (const std::bad_alloc&) {
      critical_error(unhandled_out_of_memory);
    } catch (...) {
    }
  }
  if (previous_terminate) previous_terminate();
  std::abort();
}

}  // namespace

const char* runtime_error_message(std::uint32_t code) {
  switch (code) {
    case 5: return "Illegal function call";
    case 258: return "Invalid handle";
    default: return "Unprintable error";
  }
}

bool error_pending() { return rt().control.current_error.load(acq) != 0; }

void raise_runtime_error(std::int32_t code) {
  if (is_critical(code)) critical_error(code);
  Control& c = rt().control;
  if (c.current_error.load(acq) != 0) return;  // the first error stays until shown
  if (code <= 0) code = 5;
  c.current_error.store(static_cast<std::uint32_t>(code), rel);
  c.attention_flag.store(1, rel);
}

void after_statement_check(std::int32_t line) {
  Control& c = rt().control;
  c.attention_flag.store(0, rel);
  host().statement_checked(line);
  while (c.pause_flag.load(acq) || c.exit_requested.load(acq)) {
    if (c.exit_requested.load(acq)) park_program_thread();
    host().sleep_ms(10);
  }
  if (c.current_error.load(acq) != 0) show_error_dialog(line);
}

void show_error_dialog(std::int32_t line) {
  Control& c = rt().control;
  const std::uint32_t code = c.current_error.load(acq);
  BoxAnswer answer = BoxAnswer::no;
  try {
    const std::string text = "Line: " + std::to_string(static_cast<std::uint32_t>(line)) + " (in main module)\n" +
                             runtime_error_message(code) + "\nContinue?";
    const std::string caption = "Unhandled Error #" + std::to_string(code);
    answer = host().message_box(caption, text, BoxButtons::yes_no);
  } catch (const std::bad_alloc&) {
    // Without its texts the box cannot ask; carrying on past an unshown
    // error would hide it, so the program ends as after a critical error.
    exit_now(critical_error_exit_code);
  }
  if (answer == BoxAnswer::yes) {
    c.current_error.store(0, rel);
    return;
  }
  c.program_ended.store(1, rel);
  park_program_thread();
}

void park_program_thread() {
  Control& c = rt().control;
  c.threads_done.fetch_or(1, std::memory_order_acq_rel);
  for (;;) host().sleep_ms(16);
}

void end_statement() {
  Control& c = rt().control;
  Surface& page = rt().surface;
  // No file is open and the page drawn on is the page shown, so the message
  // comes next: row 25 alone scrolls, and the one line break clears it.
  const auto rows = static_cast<std::int16_t>(page.height / page.cell_height);
  page.scroll_top = page.scroll_bottom = rows;
  page.cursor_row = rows;
  page.cursor_column = 1;
  page.wrap_pending = false;
  print_text("", true);
  print_text("Press any key to continue", false);
  // Keys typed before the message do not answer it.
  while (!read_key_string().empty()) host().yield_thread();
  autodisplay_on();
  for (;;) {
    host().sleep_ms(100);
    if (c.exit_requested.load(acq)) park_program_thread();
    if (!read_key_string().empty()) break;
  }
  c.program_ended.store(1, rel);
  park_program_thread();
}

void float_trap_handler(int) { raise_runtime_error(11); }

void install_out_of_memory_handler() {
  if (void* reserve = std::malloc(box_reserve_bytes)) {
    // A byte in every page, written one by one: a memset of zeros would be
    // folded into a calloc, which leaves fresh pages untouched.
    auto* bytes = static_cast<volatile unsigned char*>(reserve);
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (std::size_t i = 0; i < box_reserve_bytes; i += page) bytes[i] = 1;
    box_reserve.store(reserve, std::memory_order_relaxed);
  }
  previous_terminate = std::set_terminate(on_terminate);
}

void install_float_trap_handler() {
  struct sigaction action {};
  action.sa_handler = float_trap_handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
}
