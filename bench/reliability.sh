#!/usr/bin/env bash
# The long runs behind the reliability figures, with the test programs of tests/app made
# longer: 20 outage cycles, an hour of playback, 200 kills per case, the hostile servers.
# Prints what each run reports. Takes about an hour and a half.
# Usage: bench/reliability.sh [BUILD_DIR]   (needs icecast2, pulseaudio, ffmpeg, lame)
set -uo pipefail
build=${1:-build}
tests=$build/tests/app
export QT_QPA_PLATFORM=offscreen
# QtTest ends a test function after 5 minutes unless told otherwise.
export QTEST_FUNCTION_TIMEOUT=$((2 * 3600 * 1000))

run() {
  echo
  echo "### $1"
  echo
  echo "Started $(date -u '+%F %T') UTC, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  echo '```'
  shift
  echo "\$ $*"
  env "$@" 2>&1 | grep -E '^(QINFO|PASS|FAIL|QWARN  : .*(neither|broken))|Totals' \
    | grep -v 'update check failed' | sed -E 's/^QINFO  : [^ ]+ //'
  echo '```'
  echo
  echo "Ended $(date -u '+%F %T') UTC, load average $(cut -d' ' -f1-3 /proc/loadavg)"
}

echo "Run of $(date -u '+%F %T') UTC, $(nproc) cores"
run "Outages: 20 cycles of 10 s" ZARLO_OUTAGE_CYCLES=20 "$tests/tst_outages"
run "Hostile servers through the whole program" "$tests/tst_networkfaults"
run "Settings under kill: 200 runs per case" ZARLO_KILL_RUNS=200 "$tests/tst_settingskill"
run "Soak: one hour" ZARLO_SOAK_SECONDS=3600 "$tests/tst_soak"
