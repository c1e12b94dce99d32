// Making a frame from the page, changed and unchanged, beside plain copies of
// the same bytes; and one frame's 6000 key reads on the real host, beside
// 6000 bare yields.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/host/real_host.h"
#include "platform/keyboard.h"
#include "platform/presentation.h"
#include "platform/runtime.h"
#include "platform/surface.h"

namespace {

struct FrameFixture {
  RealHost host;
  std::unique_ptr<Runtime> runtime = std::make_unique<Runtime>();
  FrameFixture() {
    runtime->host = &host;
    install_runtime(runtime.get());
    runtime->presentation.auto_display_mode.store(0);  // frames made here, on this thread
    set_screen_mode(13);
    for (int i = 0; i < page_bytes; ++i) runtime->surface.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
    render_screen_to_frame();
  }
  ~FrameFixture() { install_runtime(nullptr); }
};

// Every frame differs in its last pixel, so the whole comparison runs before
// the frame is made. With no display taking them, the oldest ready slot is
// reused each time.
void BM_FrameFromChangedPage(benchmark::State& state) {
  FrameFixture f;
  std::uint8_t& last = f.runtime->surface.pixels[page_bytes - 1];
  for (auto _ : state) {
    ++last;
    render_screen_to_frame();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameFromChangedPage);

void BM_FrameFromUnchangedPage(benchmark::State& state) {
  FrameFixture f;
  for (auto _ : state) {
    render_screen_to_frame();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameFromUnchangedPage);

// What comparing reads: the page and its palette.
void BM_CopyPageAndPalette_Baseline(benchmark::State& state) {
  FrameFixture f;
  std::vector<std::uint8_t> to(page_bytes + sizeof(Surface::palette));
  for (auto _ : state) {
    std::memcpy(to.data(), f.runtime->surface.pixels.data(), page_bytes);
    std::memcpy(to.data() + page_bytes, f.runtime->surface.palette.data(), sizeof(Surface::palette));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyPageAndPalette_Baseline);

// What a made frame writes: 32-bit pixels.
void BM_CopyFramePixels_Baseline(benchmark::State& state) {
  std::vector<std::uint32_t> from(page_bytes, 0xFF123456u), to(page_bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), page_bytes * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyFramePixels_Baseline);

// One frame's key polling reads, with nothing waiting, and the bare yields they are made of.
void BM_SixThousandKeyReads(benchmark::State& state) {
  FrameFixture f;
  for (auto _ : state) {
    for (int i = 0; i < 6000; ++i) benchmark::DoNotOptimize(read_key_string());
  }
}
BENCHMARK(BM_SixThousandKeyReads)->Unit(benchmark::kMillisecond);

void BM_SixThousandYields_Baseline(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < 6000; ++i) sched_yield();
  }
}
BENCHMARK(BM_SixThousandYields_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
