#!/usr/bin/env bash
# Builds and runs every benchmark and prints their tables (the README's
# Performance table comes from here). Installs what is missing on Debian 12:
# the start-up benchmark starts the real program under an X server of its own;
# the records' scaling table sets `history list` beside the `sqlite3` shell and
# takes peak memory with GNU time.
#   scripts/bench.sh          full run (a few minutes)
#   scripts/bench.sh quick    fewer rounds and samples
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
corvane_install_deps cmake g++ qt6-base-dev qt6-serialport-dev qt6-httpserver-dev qt6-websockets-dev libsqlite3-dev nlohmann-json3-dev xvfb xauth xdotool sqlite3 time

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target bench >/dev/null

if [ "${1:-}" = quick ]; then
  startup=5 rounds=3 samples=50 files=2000 radios=3 snapshots=100000 scale=100000
else
  startup=20 rounds=5 samples=200 files=10000 radios=10 snapshots=1000000 scale=1000000
fi
# One benchmark failing (a crash, a lost frame) leaves the others to run: each
# is reported as it fails, and the script exits non-zero once all have run.
failed=()
run() {
  local title=$1
  shift
  echo "## $title"
  local status=0
  "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "bench.sh: \"$title\" failed (exit $status)" >&2
    failed+=("$title (exit $status)")
  fi
  echo
}
quiet() { "$@" 2>/dev/null; }

run "Start-up and memory (real processes under Xvfb)" env -u DISPLAY build/bin/bench_startup "$startup"
run "The window against the virtual radio" \
  quiet env QT_QPA_PLATFORM=offscreen build/bin/bench_window "$rounds" "$samples"
run "The link alone" build/bin/bench_link "$rounds" "$samples"
run "corvane-dat over many files" build/bin/bench_dat "$rounds" "$files"
run "The traffic monitor on and off" quiet build/bin/bench_monitor "$rounds" "$samples"
run "Automatic tuning of whole radios" quiet build/bin/bench_autotune "$radios"
run "The station's slots sharing one instrument (radios per hour with 1, 2 and 4 slots)" \
  quiet build/bin/bench_slots "$rounds" "$radios"
run "The History window over a large records file (the file takes about a minute to make)" \
  build/bin/bench_history "$rounds" "$snapshots"
run "How the records' costs grow with them (1,000 to $scale snapshots; a few minutes)" \
  build/bin/bench_records_scale 3 "$scale"

if [ "${#failed[@]}" -gt 0 ]; then
  echo "bench.sh: ${#failed[@]} benchmark(s) failed:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
