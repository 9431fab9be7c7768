#!/usr/bin/env bash
# Builds Corvane Tune and starts it wired to a virtual radio, so the whole tool
# can be tried without hardware. Its settings and records live in .run/ of
# this folder: your own settings are untouched.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
source scripts/demo.sh
corvane_install_deps cmake g++ qt6-base-dev qt6-serialport-dev qt6-httpserver-dev qt6-websockets-dev libsqlite3-dev nlohmann-json3-dev libqt6sql6-sqlite libqt6sql6-psql qt6-translations-l10n

# Only the programs the demo runs: the tests and benchmarks are ./test.sh's
# and scripts/bench.sh's to build, in the same build folder.
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target "${corvane_demo_targets[@]}"

run_dir="$PWD/.run"
link="$run_dir/virtual-radio"
conf="$run_dir/config/Corvane/Corvane Tune.conf"
corvane_demo_settings "$conf" "$link" "$run_dir/reports"

# CORVANE_DEMO_SLOTS=N (2 to 8) puts N radios on one air for Station Mode's
# cable slots: the demo radio on COM9 and the others on COM10, COM11, ...
slots="${CORVANE_DEMO_SLOTS:-1}"
air=()
[ "$slots" = 1 ] || air=(--air "$(corvane_demo_air "$run_dir")")
corvane_demo_radio=""
corvane_demo_slot_radios=()
trap 'kill $corvane_demo_radio ${corvane_demo_slot_radios[*]} 2>/dev/null || true' EXIT
corvane_demo_start_radio build/bin "$link" "$run_dir/virtual-radio.log" "${air[@]}"
if [ "$slots" != 1 ]; then
  corvane_demo_start_slot_radios build/bin "$run_dir" "$slots"
  port=10
  for slot_link in "${corvane_demo_slot_links[@]}"; do
    if ! grep -q "^COM$port=" "$conf"; then
      if grep -q '^\[SerialPorts\]' "$conf"; then
        sed -i "/^\[SerialPorts\]/a COM$port=$slot_link" "$conf"
      else
        printf '\n[SerialPorts]\nCOM%s=%s\n' "$port" "$slot_link" >> "$conf"
      fi
    fi
    echo "Virtual radio S000$((port - 8)) on COM$port ($slot_link)"
    port=$((port + 1))
  done
  echo "Tools > Station Mode: set Slots to $slots; the slots take COM9 onwards"
fi
# The radio also serves its virtual instrument for Tools > Auto-Tune.
if [ -n "$corvane_demo_instrument_port" ]; then
  corvane_demo_point_autotune "$conf" "$corvane_demo_instrument_port"
  echo "Virtual instrument for Tools > Auto-Tune on 127.0.0.1:$corvane_demo_instrument_port"
fi
echo "Virtual radio R0042 on COM9 ($link); its log: $run_dir/virtual-radio.log"
echo "Its records: XDG_DATA_HOME=\"\$PWD/.run/data\" build/bin/corvane-dat history list"

XDG_CONFIG_HOME="$run_dir/config" XDG_DATA_HOME="$run_dir/data" build/bin/corvane-tune
