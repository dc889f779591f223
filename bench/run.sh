#!/usr/bin/env bash
# Runs every benchmark against a build folder and prints the results as Markdown.
# Usage: bench/run.sh [BUILD_DIR]   (needs mpv, mplayer, vlc, icecast2, pulseaudio, ffmpeg)
set -euo pipefail
build=${1:-build}
bin=$build/bench

# VLC refuses to run as root; playerbench runs it as this user.
if [ "$(id -u)" = 0 ] && ! id zbench >/dev/null 2>&1; then
  useradd --system --no-create-home --shell /usr/sbin/nologin zbench
fi

echo "Run of $(date -u '+%F %T') UTC, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
"$bin/playerbench" --zplay "$bin/zplay" --runs 7 --cpu-runs 3 --seconds 30
echo
echo '### Offline pipeline (one core)'
echo '```'
taskset -c 1 "$bin/pipelinebench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>&1
echo '```'
echo
echo '### Spectrum frame (one core)'
echo '```'
taskset -c 1 "$bin/spectrumbench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>&1
echo '```'
echo
echo '### Title timing and split accuracy'
echo
"$bin/titlebench" 100 500 1000 2000
echo
echo '### Recording'
echo
"$bin/recbench" --seconds 30 --runs 5
