// The process entry: start-up order, the three threads and the window's event loop.
#include <memory>

#include "game/game.h"
#include "platform/host/real_host.h"
#include "platform/runtime.h"

int main() {
  static RealHost real_host;
  static auto runtime = std::make_unique<Runtime>();
  runtime->host = &real_host;
  install_runtime(runtime.get());
  game_main();
}
