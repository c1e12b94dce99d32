// One whole frame of game logic, all of its steps, on the simulated host:
// its waits cost nothing there (the frame limit only moves the virtual clock,
// and no housekeeping or redisplay runs), so the figure is the game thread's
// own work per frame, to hold against the 16.67 ms a frame has at 60 frames a
// second. Key polling's 6000 reads dominate; in the real program each read
// yields the processor once, so the same frame with real yields is measured
// too; the frames benchmark measures 6000 bare yields as its baseline.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <memory>

#include "game/game.h"
#include "platform/clock_random.h"
#include "platform/host/sim_host.h"
#include "platform/runtime.h"

namespace {

class RealYieldHost : public SimHost {
 public:
  using SimHost::SimHost;
  void yield_thread() override {
    sched_yield();
    SimHost::yield_thread();
  }
};

template <class HostType>
struct GameFixture {
  HostType host{10 * 3600 * 1000 - 1};
  std::unique_ptr<Runtime> runtime = std::make_unique<Runtime>();
  GameVars g;
  GameFixture() {
    runtime->host = &host;
    install_runtime(runtime.get());
    start_clock();
    start_up(g);
    host.press_at(host.now_ms() + 10, 'q');
    level_start(g);
    run_frame(g);  // the first present waits for an automatic frame
    host.set_housekeeping(false);
  }
  ~GameFixture() { install_runtime(nullptr); }
  void frame() {
    // Keep the level going: no hunger or thirst ending it, no level complete.
    g.health = 650, g.water = 100, g.score = 0;
    benchmark::DoNotOptimize(run_frame(g));
  }
};

void BM_WholeFrame(benchmark::State& state) {
  GameFixture<SimHost> fixture;
  for (auto _ : state) fixture.frame();
}
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond);

void BM_WholeFrameWithRealYields(benchmark::State& state) {
  GameFixture<RealYieldHost> fixture;
  for (auto _ : state) fixture.frame();
}
BENCHMARK(BM_WholeFrameWithRealYields)->Unit(benchmark::kMillisecond);

}  // namespace
