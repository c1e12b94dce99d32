#!/usr/bin/env bash
# Builds everything and runs every test, headless: unit and whole-game tests,
# the real program under Xvfb, the same under AddressSanitizer+UBSan and
# ThreadSanitizer, a short fuzzing run and the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)

stage() { printf '\n==== %s ====\n' "$*"; }

stage "build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
stage "unit, whole-game and end-to-end tests"
ctest --test-dir build --output-on-failure -j"$jobs"

stage "AddressSanitizer + UBSan"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTW_SANITIZE=address -DTW_BENCH=OFF -DTW_E2E=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

stage "ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_SANITIZE=thread -DTW_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/support/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" -R '^(unit|sim)\.|^e2e\..*Tsan'

if [ -f fuzz/CMakeLists.txt ]; then
  stage "fuzzing the sound open"
  bash fuzz/run.sh "${FUZZ_SECONDS:-120}"
fi

if [ -x build/benchmarks ]; then
  stage "benchmarks"
  (cd build && ./benchmarks --benchmark_min_time=0.2)
fi
if [ -x build/program_bench ]; then
  stage "the real program under Xvfb, beside a plain SDL2 program"
  build/program_bench build/trumblewick build/libswap_log.so build/sdl_page_stream
fi
stage "all tests passed"
