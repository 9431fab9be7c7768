#!/usr/bin/env bash
# Builds and runs every benchmark and prints their tables (the README's
# Performance table comes from here). Installs what is missing on Debian 12:
# the start-up benchmark starts the real program under an X server of its own.
#   scripts/bench.sh          full run (a few minutes)
#   scripts/bench.sh quick    fewer rounds and samples
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
corvane_install_deps cmake g++ qt6-base-dev qt6-serialport-dev xvfb xauth xdotool

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target bench >/dev/null

if [ "${1:-}" = quick ]; then
  startup=5 rounds=3 samples=50 files=2000 radios=3 snapshots=100000
else
  startup=20 rounds=5 samples=200 files=10000 radios=10 snapshots=1000000
fi
echo "## Start-up and memory (real processes under Xvfb)"
env -u DISPLAY build/bin/bench_startup "$startup"
echo
echo "## The window against the virtual radio"
QT_QPA_PLATFORM=offscreen build/bin/bench_window "$rounds" "$samples" 2>/dev/null
echo
echo "## The link alone"
build/bin/bench_link "$rounds" "$samples"
echo
echo "## corvane-dat over many files"
build/bin/bench_dat "$rounds" "$files"
echo
echo "## The traffic monitor on and off"
build/bin/bench_monitor "$rounds" "$samples" 2>/dev/null
echo
echo "## Automatic tuning of whole radios"
build/bin/bench_autotune "$radios" 2>/dev/null
echo
echo "## The History window over a large records file (the file takes about a minute to make)"
build/bin/bench_history "$rounds" "$snapshots"
