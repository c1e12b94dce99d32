/*
 * Traces statements through the host's message box. The pause and attention flags hold the next
 * statement's check, the box text "Line: N" gives its line, and answering yes holds the following
 * statement. start_trace must come before the statements run, and stop_trace clears both flags and
 * returns the lines.
 */
#include "tests/support/statement_trace.h"

#include <cstdio>

#include "platform/runtime.h"

namespace {

void hold_next_statement() {
  rt().control.pause_flag.store(1);
  rt().control.attention_flag.store(1);
}

}  // namespace

void TraceHost::start_trace() {
  tracing_ = true;
  lines_.clear();
  hold_next_statement();
}

std::vector<int> TraceHost::stop_trace() {
  tracing_ = false;
  rt().control.pause_flag.store(0);
  rt().control.attention_flag.store(0);
  return lines_;
}

void TraceHost::sleep_ms(int ms) {
  if (tracing_ && rt().control.pause_flag.load() != 0) {
    rt().control.pause_flag.store(0);
    // While tracing, a sleep reached with a pause still pending clears the pause and sets
    // current_error to 5 before sleeping.
    rt().control.current_error.store(5);
  }
  SimHost::sleep_ms(ms);
}

BoxAnswer TraceHost::message_box(const std::string& caption, const std::string& text, BoxButtons buttons) {
  if (!tracing_) return SimHost::message_box(caption, text, buttons);
  unsigned line = 0;
  // Only a text that parses as a non-zero line is recorded, but the next statement is held either
  // way.
  if (std::sscanf(text.c_str(), "Line: %u", &line) == 1 && line != 0) lines_.push_back(static_cast<int>(line));
  hold_next_statement();
  return BoxAnswer::yes;
}
