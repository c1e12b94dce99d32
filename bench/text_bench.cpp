// Frame step 2, the two status lines, beside a plain clear of the page: the
// clear writes all 64,000 bytes of the page, the status lines about 70 cells
// of 64 pixels each, so the two should be of one order.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/game.h"
#include "platform/host/real_host.h"
#include "platform/runtime.h"
#include "platform/surface.h"

namespace {

struct PageFixture {
  RealHost host;
  std::unique_ptr<Runtime> runtime = std::make_unique<Runtime>();
  PageFixture() {
    runtime->host = &host;
    install_runtime(runtime.get());
    runtime->presentation.auto_display_mode.store(0);  // no frame builder to hand off to
    set_screen_mode(13);
    set_text_colors(15, 120);
  }
  ~PageFixture() { install_runtime(nullptr); }
};

void BM_StatusLines(benchmark::State& state) {
  PageFixture fixture;
  GameVars g;
  g.score = 10150;
  g.points_needed = 15000;
  g.health = 1850;
  g.water = 250;
  for (auto _ : state) {
    status_lines(g);
    benchmark::DoNotOptimize(fixture.runtime->surface.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StatusLines);

void BM_ClearPage_Baseline(benchmark::State& state) {
  PageFixture fixture;
  for (auto _ : state) {
    clear_screen();
    benchmark::DoNotOptimize(fixture.runtime->surface.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearPage_Baseline);

}  // namespace
