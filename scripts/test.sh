#!/usr/bin/env bash
# Builds the player and runs every test four ways (README.md, "What the test command runs"):
#   build       the normal build, every test;
#   build-asan  every test again under AddressSanitizer (with LeakSanitizer) and
#               UndefinedBehaviorSanitizer;
#   build-tsan  the engine's and the chat's tests under ThreadSanitizer;
#   build-fuzz  a short run of every fuzz target (clang and libFuzzer) on its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh --test

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARLO_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j 2 --timeout 600

# Leaks in libraries outside the project that live until the process ends are listed, with
# their reasons, in the suppressions file.
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp"
# Debian's Qt is built without frame pointers: the fast unwinder stops at the first Qt frame,
# so an allocation made inside Qt would be reported with no caller and no suppression could
# name it. Full unwinding costs the Qt-heavy tests about half their CPU again, little time.
export ASAN_OPTIONS="fast_unwind_on_malloc=0"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARLO_SANITIZE=ON -DZARLO_WERROR=ON -DZARLO_BENCH=OFF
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

# Only the fuzz targets and the parsers' libraries; bench/fuzz.sh has the long runs.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARLO_WERROR=ON -DZARLO_FUZZ=ON \
  -DZARLO_PARTS= -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j "$jobs" --target fuzzers
ctest --test-dir build-fuzz --output-on-failure -L fuzz -j 2 --timeout 600
