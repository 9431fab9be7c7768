#!/usr/bin/env bash
# Builds Corvane Tune and starts it wired to a virtual radio, so the whole tool
# can be tried without hardware. Its settings live in .run/ of this folder:
# your own settings are untouched.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
corvane_install_deps cmake g++ qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite libqt6sql6-psql qt6-translations-l10n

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

# The radio also serves its virtual instrument for Tools > Auto-Tune: on the
# test sets' port 5025, or on a free port when that one is taken.
radio=""
trap 'if [ -n "$radio" ]; then kill "$radio" 2>/dev/null || true; fi' EXIT
for instrument in 5025 0; do
  build/bin/corvane-virtual-radio --link "$link" --line-speed --instrument "$instrument" \
    > "$run_dir/virtual-radio.log" 2>&1 &
  radio=$!
  for _ in $(seq 100); do
    { [ -L "$link" ] || ! kill -0 "$radio" 2>/dev/null; } && break
    sleep 0.05
  done
  kill -0 "$radio" 2>/dev/null && break
done
port=""
for _ in $(seq 40); do
  port="$(sed -n 's/.*instrument on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$run_dir/virtual-radio.log" | head -n 1)"
  [ -n "$port" ] && break
  sleep 0.05
done
# The auto-tune's instrument is that one: its port goes into [AutoTune].
if [ -n "$port" ]; then
  awk -v port="$port" '
    /^\[.*\]$/ { if (sec == "[AutoTune]" && !done) { print "Port=" port; done = 1 } sec = $0; print; next }
    sec == "[AutoTune]" && /^Port=/ { if (!done) { print "Port=" port; done = 1 } next }
    { print }
    END {
      if (sec == "[AutoTune]" && !done) { print "Port=" port; done = 1 }
      if (!done) { print ""; print "[AutoTune]"; print "Port=" port }
    }' "$conf" > "$conf.new" && mv "$conf.new" "$conf"
  echo "Virtual instrument for Tools > Auto-Tune on 127.0.0.1:$port"
fi
echo "Virtual radio on COM9 ($link); its log: $run_dir/virtual-radio.log"

if [ -x build/bin/corvane-tune ]; then
  XDG_CONFIG_HOME="$run_dir/config" XDG_DATA_HOME="$run_dir/data" build/bin/corvane-tune
else
  echo "The main window is not built yet; here is the default tuning data file:"
  build/bin/corvane-dat show build/bin/CSWJ.dat
fi
