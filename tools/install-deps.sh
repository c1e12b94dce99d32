#!/usr/bin/env bash
# Installs the Debian 12 packages of one set:
#
#   play   what builds the game and runs it (tools/play.sh)
#   test   all of play's, and what the tests, the sanitizer builds, the
#          fuzzing, the benchmarks and the font generator need (tools/test.sh)
set -euo pipefail
play_packages=(
  build-essential cmake pkg-config
  freeglut3-dev libglew-dev libglu1-mesa-dev libx11-dev
  libopenal-dev libspeexdsp-dev libstb-dev
)
test_packages=(
  "${play_packages[@]}"
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool imagemagick x11-utils sox libsox-fmt-all
  libxtst-dev x11-xkb-utils
  libsdl2-dev
  openbox wmctrl pulseaudio pulseaudio-utils x11-apps
  seabios
)
case "${1:-}" in
  play) packages=("${play_packages[@]}") ;;
  test) packages=("${test_packages[@]}") ;;
  *)
    echo "usage: $0 play|test" >&2
    exit 2
    ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}" </dev/null; then
  "${sudo_cmd[@]}" apt-get update -q </dev/null
  "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}" </dev/null
fi
