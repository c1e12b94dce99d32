#!/usr/bin/env bash
# Builds the fuzzing target of the sound open with clang and runs it for
# SECONDS (default 60), starting from the game's short sounds, the test
# fixtures and the inputs kept from earlier findings (the long tunes would
# only slow each run down). Fails if it finds a crash, a
# leak, undefined behaviour, a hang or an allocation past the limit; the
# input is then left in build-fuzz/ as crash-*, leak-*, timeout-* or oom-*.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=$(nproc)
cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs"
corpus=build-fuzz/corpus
mkdir -p "$corpus"
cp assets/{gulp,rat,win,gameover}.ogg tests/fixtures/sound/*.ogg "$corpus"/
if compgen -G "tests/fixtures/sound/fuzz/*" >/dev/null; then cp tests/fixtures/sound/fuzz/* "$corpus"/; fi
ASAN_OPTIONS=detect_leaks=1 build-fuzz/sound_open_fuzz -max_total_time="$seconds" -timeout=20 \
  -rss_limit_mb=2560 -max_len=65536 -print_final_stats=1 -artifact_prefix=build-fuzz/ "$corpus"
