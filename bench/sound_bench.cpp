// Opening "gulp.ogg", which the game does inside the frame of every drink and
// meal: read, decode (22,050 Hz mono) and resample to 44,100 Hz. Beside it,
// as baselines of the same run, reading the file alone and decoding it from
// memory without the read. "of_frame" is the time of one open as a share of
// the 16.67 ms that a frame has at 60 frames a second.
// Run from the build folder, where the program's sound files are.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/host/sim_host.h"
#include "platform/runtime.h"
#include "platform/sound.h"
#include "platform/sound_decode.h"

namespace {

constexpr const char* gulp = "gulp.ogg";

// The real time of the loop's iterations, reported as the share of a 60 Hz
// frame that one of them takes.
class FrameShare {
 public:
  void start() { began_ = std::chrono::steady_clock::now(); }
  void stop() { seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count(); }
  void report(benchmark::State& state) const {
    state.counters["of_frame"] = benchmark::Counter(seconds_ * 60, benchmark::Counter::kAvgIterations);
  }

 private:
  std::chrono::steady_clock::time_point began_;
  double seconds_ = 0;
};

std::vector<unsigned char> read_gulp() {
  std::ifstream file(gulp, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

void SoundOpenGulp(benchmark::State& state) {
  SimHost host;
  Runtime runtime;
  runtime.host = &host;
  install_runtime(&runtime);
  if (sound_open_file(gulp) == 0) {
    state.SkipWithError("gulp.ogg does not open here; run from the build folder");
    return;
  }
  close_sound(1);
  FrameShare share;
  for (auto _ : state) {
    share.start();
    const std::int32_t handle = sound_open_file(gulp);
    share.stop();
    benchmark::DoNotOptimize(handle);
    close_sound(handle);  // never played: freed at once, as a finished gulp is
  }
  share.report(state);
  install_runtime(nullptr);
}
BENCHMARK(SoundOpenGulp)->UseRealTime()->Unit(benchmark::kMicrosecond);

void SoundReadGulpOnly(benchmark::State& state) {
  if (read_gulp().empty()) {
    state.SkipWithError("no gulp.ogg here; run from the build folder");
    return;
  }
  FrameShare share;
  for (auto _ : state) {
    share.start();
    std::vector<unsigned char> bytes = read_gulp();
    share.stop();
    benchmark::DoNotOptimize(bytes.data());
  }
  share.report(state);
}
BENCHMARK(SoundReadGulpOnly)->UseRealTime()->Unit(benchmark::kMicrosecond);

void SoundDecodeGulpFromMemory(benchmark::State& state) {
  const std::vector<unsigned char> image = read_gulp();
  DecodedSound sound;
  if (!decode_sound_image(image.data(), image.size(), sound)) {
    state.SkipWithError("gulp.ogg does not decode; run from the build folder");
    return;
  }
  FrameShare share;
  for (auto _ : state) {
    share.start();
    decode_sound_image(image.data(), image.size(), sound);
    share.stop();
    benchmark::DoNotOptimize(sound.samples[0].data());
  }
  share.report(state);
}
BENCHMARK(SoundDecodeGulpFromMemory)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
