#!/usr/bin/env bash
# Builds Corvane Tune and starts it wired to a virtual radio, so the whole tool
# can be tried without hardware. Its settings live in .run/ of this folder:
# your own settings are untouched.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
corvane_install_deps cmake g++ qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite

jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"

run_dir="$PWD/.run"
mkdir -p "$run_dir/config/Corvane"
link="$run_dir/virtual-radio"
conf="$run_dir/config/Corvane/Corvane Tune.conf"
# COM9 is the virtual radio; a port chosen in the tool's port dialog is kept.
if [ ! -f "$conf" ]; then
  printf '[General]\ngbPort=9\n\n[SerialPorts]\nCOM9=%s\n' "$link" > "$conf"
fi

build/bin/corvane-virtual-radio --link "$link" --line-speed > "$run_dir/virtual-radio.log" 2>&1 &
radio=$!
trap 'kill "$radio" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -L "$link" ] && break; sleep 0.05; done
echo "Virtual radio on COM9 ($link); its log: $run_dir/virtual-radio.log"

if [ -x build/bin/corvane-tune ]; then
  XDG_CONFIG_HOME="$run_dir/config" XDG_DATA_HOME="$run_dir/data" build/bin/corvane-tune
else
  echo "The main window is not built yet; here is the default tuning data file:"
  build/bin/corvane-dat show build/bin/CSWJ.dat
fi
