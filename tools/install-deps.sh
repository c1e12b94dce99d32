#!/usr/bin/env bash
# Installs the Debian 12 packages that building, playing and testing need.
set -euo pipefail
packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  freeglut3-dev libglew-dev libglu1-mesa-dev libx11-dev
  libopenal-dev libspeexdsp-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool libxtst-dev x11-xkb-utils imagemagick x11-utils sox libsox-fmt-all seabios
  libsdl2-dev
  openbox wmctrl pulseaudio pulseaudio-utils x11-apps
)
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
