#include "tests/support/sim_fixture.h"

#include "platform/surface.h"

SimRuntime::SimRuntime(std::int64_t start_day_ms)
    : host_(start_day_ms), runtime_(std::make_unique<Runtime>()) {
  runtime_->host = &host_;
  install_runtime(runtime_.get());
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

SimTest::SimTest() { set_screen_mode(13); }
