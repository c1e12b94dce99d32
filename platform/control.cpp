#include "platform/control.h"

#include <cstdio>
#include <string>

#include "platform/runtime.h"

namespace {

constexpr auto acq = std::memory_order_acquire;
constexpr auto rel = std::memory_order_release;

bool is_critical(std::int32_t code) { return code == 11 || (code >= 502 && code <= 518); }

[[noreturn]] void critical_error(std::int32_t code) {
  std::string caption;
  const char* text;
  if (code == 11) {
    caption = "Critical Error";
    text = "Division by zero";
  } else {
    caption = "Critical Error #" + std::to_string(code - 500);
    text = "Out of memory";
  }
  host().message_box(caption, text, BoxButtons::ok);
  host().exit_process(critical_error_exit_code);
  __builtin_unreachable();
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
  while (c.pause_flag.load(acq) || c.exit_requested.load(acq)) {
    if (c.exit_requested.load(acq)) park_program_thread();
    host().sleep_ms(10);
  }
  if (c.current_error.load(acq) != 0) show_error_dialog(line);
}

void show_error_dialog(std::int32_t line) {
  Control& c = rt().control;
  const std::uint32_t code = c.current_error.load(acq);
  char text[160];
  char caption[48];
  std::snprintf(text, sizeof text, "Line: %u (in %s)\n%s%s", static_cast<unsigned>(line),
                "main module", runtime_error_message(code), "\nContinue?");
  std::snprintf(caption, sizeof caption, "%s%u", "Unhandled Error #", code);
  if (host().message_box(caption, text, BoxButtons::yes_no) == BoxAnswer::yes) {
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
