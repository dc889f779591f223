#!/usr/bin/env bash
# Installs the Debian packages that building and testing the player need, when missing.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config dpkg-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
  libcurl4-openssl-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libmpg123-dev
  libpulse-dev libmpv-dev
  lame
)
if [ "${1:-}" = "--test" ]; then
  packages+=(icecast2 pulseaudio pulseaudio-utils ffmpeg libgtest-dev libbenchmark-dev openssl dbus playerctl xvfb x11-utils at-spi2-core)
  # The fuzz build: clang, and its runtime libraries with libFuzzer and the sanitizers.
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
