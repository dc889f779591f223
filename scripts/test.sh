#!/usr/bin/env bash
# Builds the player and runs every test three ways (README.md, "What the test command runs"):
#   build       the normal build, every test;
#   build-asan  every test again under AddressSanitizer (with LeakSanitizer) and
#               UndefinedBehaviorSanitizer;
#   build-tsan  the engine's and the chat's tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh --test

jobs=$(nproc)
every_folder_but_bench="audio/net;audio;settings;stations;playback;sound;chat;video;scheduler;updates;app"
every_folder_but_bench+=";tests/fixtures;tests/audio/net;tests/audio;tests/settings;tests/stations;tests/playback"
every_folder_but_bench+=";tests/sound;tests/chat;tests/scheduler;tests/updates;tests/video;tests/app"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARLO_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j 2 --timeout 600

# Leaks in libraries outside the project that live until the process ends are listed, with
# their reasons, in the suppressions file.
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARLO_SANITIZE=ON -DZARLO_WERROR=ON \
  -DZARLO_PARTS="$every_folder_but_bench"
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j 2 --timeout 900

# Qt, PulseAudio and libcurl are not built with ThreadSanitizer: what they do inside is left
# out (ignore_noninstrumented_modules), while every access of the project's own code is
# checked and their locks still order it. The tests start Icecast, PulseAudio, ffmpeg and
# lame from a process whose threads run; the child only runs exec (die_after_fork=0).
export TSAN_OPTIONS="ignore_noninstrumented_modules=1 die_after_fork=0"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARLO_SANITIZE=thread -DZARLO_WERROR=ON \
  -DZARLO_PARTS="audio/net;audio;settings;chat;tests/fixtures;tests/audio/net;tests/audio;tests/chat"
cmake --build build-tsan -j "$jobs"
ctest --test-dir build-tsan --output-on-failure -j 2 --timeout 900 -R '^(audio_|net_|chat\.)'
