#!/usr/bin/env bash
# Builds the player and runs every test: the normal build, then the engine's hostile-peer
# tests and the video player's lifetime loop again under AddressSanitizer (with
# LeakSanitizer) and UndefinedBehaviorSanitizer, then a short run of every fuzz target (clang
# and libFuzzer) on its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh --test

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARLO_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j 2 --timeout 600

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARLO_SANITIZE=ON \
  -DZARLO_PARTS="audio/net;audio;tests/fixtures;tests/audio/net;tests/audio;settings;video;tests/video"
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -L sanitize --timeout 600

# Only the fuzz targets and the parsers' libraries; bench/fuzz.sh has the long runs.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARLO_WERROR=ON -DZARLO_FUZZ=ON \
  -DZARLO_PARTS= -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j "$jobs" --target fuzzers
ctest --test-dir build-fuzz --output-on-failure -L fuzz -j 2 --timeout 600
