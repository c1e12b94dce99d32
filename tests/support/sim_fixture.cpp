/*
 * Builds a fresh runtime on the simulated host and installs it as the current runtime until the
 * object is destroyed. run turns a SimExit into its exit code, and trace_statements collects
 * statement lines through the host's statement hook.
 */
#include "tests/support/sim_fixture.h"

#include "platform/clock_random.h"
#include "platform/surface.h"

namespace {
constexpr std::int64_t ms_per_day = 86'400'000;
}

SimRuntime::SimRuntime(std::int64_t start_day_ms)
    : host_((start_day_ms - 1 + ms_per_day) % ms_per_day), runtime_(std::make_unique<Runtime>()) {
  runtime_->host = &host_;
  install_runtime(runtime_.get());
  start_clock();
}

SimRuntime::~SimRuntime() { install_runtime(nullptr); }

int SimRuntime::run(const std::function<void()>& body) {
  try {
    body();
  } catch (const SimExit& e) {
    return e.code;
  }
  return -1;
}

std::vector<int> SimRuntime::trace_statements(const std::function<void()>& body) {
  std::vector<int> seen;
  auto& attention = runtime_->control.attention_flag;
  host_.set_statement_hook([&](std::int32_t line) {
    if (line != 0) seen.push_back(line);
    // Raising the flag again makes the next statement's check call the hook too.
    attention.store(1, std::memory_order_release);
  });
  attention.store(1, std::memory_order_release);
  body();
  // Removing the hook and clearing the flag stops the checks for any code that runs after the
  // body.
  host_.set_statement_hook(nullptr);
  attention.store(0, std::memory_order_release);
  return seen;
}

SimTest::SimTest() { set_screen_mode(13); }
