#!/usr/bin/env bash
# Builds the Debian package of the player, build-package/zarlo-radio_VERSION_ARCH.deb: the
# program installed as /usr/bin/zarlo-radio with its files, desktop entry and icons.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZARLO_PARTS="audio/net;audio;settings;stations;playback;sound;chat;video;scheduler;updates;desktop;app"
cmake --build build-package -j "$(nproc)"
cd build-package
cpack -G DEB
ls -1 "$PWD"/*.deb
