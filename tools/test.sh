#!/usr/bin/env bash
# Builds everything and runs every test, headless: unit and whole-game tests,
# the real program under Xvfb, the same under AddressSanitizer+UBSan and
# ThreadSanitizer, a short fuzzing run and the benchmarks. Prints each
# stage's time at the end.
#
#   --quick   only the unit and whole-game tests of the normal build, for a
#             change in progress
set -euo pipefail
cd "$(dirname "$0")/.."
quick=false
if [ "${1:-}" = "--quick" ]; then quick=true; fi
jobs=$(nproc)

stage_names=()
stage_seconds=()
stage_name=""
stage_start=0
end_stage() {
  if [ -n "$stage_name" ]; then
    stage_names+=("$stage_name$1")
    stage_seconds+=($((SECONDS - stage_start)))
    stage_name=""
  fi
}
stage() {
  end_stage ""
  stage_name=$*
  stage_start=$SECONDS
  printf '\n==== %s ====\n' "$*"
}
print_stage_times() {
  local status=$?
  end_stage "$([ "$status" -eq 0 ] || echo " (failed)")"
  printf '\n%-45s %9s\n' "stage" "time"
  local k
  for k in "${!stage_names[@]}"; do
    printf '%-45s %5d:%02d\n' "${stage_names[k]}" $((stage_seconds[k] / 60)) $((stage_seconds[k] % 60))
  done
  printf '%-45s %5d:%02d  on %s processors\n' "all" $((SECONDS / 60)) $((SECONDS % 60)) "$jobs"
}
trap print_stage_times EXIT
# Stopped by hand: the table still shows where.
trap 'exit 130' INT
trap 'exit 143' TERM

stage "packages"
bash tools/install-deps.sh test

if $quick; then
  stage "build (unit and whole-game tests)"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_TESTS=ON >/dev/null
  cmake --build build -j"$jobs" --target unit_tests sim_tests
  stage "unit and whole-game tests"
  ctest --test-dir build --output-on-failure -j"$jobs" -R '^(unit|sim)\.'
  exit 0
fi

stage "build"
# Everything on: tools/play.sh may have left this build with the tests off.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_TESTS=ON -DTW_BENCH=ON -DTW_E2E=ON >/dev/null
cmake --build build -j"$jobs"
stage "unit, whole-game and end-to-end tests"
ctest --test-dir build --output-on-failure -j"$jobs"

# The sanitizer builds play the ten levels one test each, from what each
# level of the normal build's whole play-through handed on.
states=$PWD/build/play_through_states.txt

stage "AddressSanitizer + UBSan build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Sanitize -DTW_SANITIZE=address -DTW_BENCH=OFF -DTW_E2E=OFF \
  -DTW_PLAY_THROUGH_STATES="$states" >/dev/null
cmake --build build-asan -j"$jobs"
stage "AddressSanitizer + UBSan tests"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

stage "ThreadSanitizer build"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_SANITIZE=thread -DTW_BENCH=OFF \
  -DTW_PLAY_THROUGH_STATES="$states" >/dev/null
cmake --build build-tsan -j"$jobs"
stage "ThreadSanitizer tests"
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
  stage "real program benchmark, beside plain SDL2"
  build/program_bench build/trumblewick build/libswap_log.so build/sdl_page_stream
fi
end_stage ""
printf '\n==== all tests passed ====\n'
