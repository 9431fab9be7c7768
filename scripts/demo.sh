# The demo that ./run.sh starts and scripts/screenshots.sh photographs, in one
# place so the two stay alike: the demo radio (build/bin/demo-radio.dat, made
# from data/demo_radio.txt: serial number R0042, model CV-8, machine ID
# M123456) on a pseudo-terminal with its virtual instrument, and a settings
# file that names it COM9 and points Tools > Auto-Tune and Station Mode at it.
# Source it; it defines the variables and functions below and runs nothing.

# What the demo runs: the window, the radio, corvane-dat, CSWJ.dat and the
# demo radio's image. Building only these leaves the tests and benchmarks for
# ./test.sh and scripts/bench.sh.
corvane_demo_targets=(corvane-tune corvane-virtual-radio corvane-dat default_data demo_data)

# corvane_demo_settings CONF LINK REPORTS
# Writes the demo's settings file CONF when there is none yet (a port or a
# sequence chosen in the tool is kept): COM9 is the radio at LINK, and Station
# Mode auto-tunes SF, GGL and DGL, writes, and saves each radio's report in
# the folder REPORTS.
corvane_demo_settings() {
  local conf="$1" link="$2" reports="$3"
  [ -f "$conf" ] && return 0
  mkdir -p "$(dirname "$conf")" "$reports"
  printf '[General]\ngbPort=9\n\n[SerialPorts]\nCOM9=%s\n\n[Station]\nGroups=SF, GGL, DGL\nWrite=true\nReportFolder=%s\n' \
    "$link" "$reports" > "$conf"
}

# corvane_demo_start_radio BIN LINK LOG [OPTION...]
# Starts BIN/corvane-virtual-radio with the demo radio's image, its link at
# LINK, its output in LOG, and its instrument on the test sets' port 5025, or
# on a free port when that one is taken; further OPTIONs go to the radio.
# Sets corvane_demo_radio (its process id) and corvane_demo_instrument_port;
# returns non-zero when the radio did not start.
corvane_demo_start_radio() {
  local bin="$1" link="$2" log="$3"
  shift 3
  local instrument
  corvane_demo_radio=""
  corvane_demo_instrument_port=""
  for instrument in 5025 0; do
    "$bin/corvane-virtual-radio" --link "$link" --image "$bin/demo-radio.dat" --line-speed \
      --instrument "$instrument" "$@" > "$log" 2>&1 &
    corvane_demo_radio=$!
    for _ in $(seq 100); do
      { [ -L "$link" ] || ! kill -0 "$corvane_demo_radio" 2>/dev/null; } && break
      sleep 0.05
    done
    kill -0 "$corvane_demo_radio" 2>/dev/null && break
    corvane_demo_radio=""
  done
  [ -n "$corvane_demo_radio" ] || { cat "$log" >&2; return 1; }
  for _ in $(seq 40); do
    corvane_demo_instrument_port="$(sed -n 's/.*instrument on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" | head -n 1)"
    [ -n "$corvane_demo_instrument_port" ] && break
    sleep 0.05
  done
}

# corvane_demo_point_autotune CONF PORT
# Points Tools > Auto-Tune (the [AutoTune] group of CONF) at the instrument on
# 127.0.0.1:PORT, keeping every other setting of the file.
corvane_demo_point_autotune() {
  local conf="$1" port="$2"
  awk -v port="$port" '
    /^\[.*\]$/ { if (sec == "[AutoTune]" && !done) { print "Port=" port; done = 1 } sec = $0; print; next }
    sec == "[AutoTune]" && /^Port=/ { if (!done) { print "Port=" port; done = 1 } next }
    { print }
    END {
      if (sec == "[AutoTune]" && !done) { print "Port=" port; done = 1 }
      if (!done) { print ""; print "[AutoTune]"; print "Port=" port }
    }' "$conf" > "$conf.new" && mv "$conf.new" "$conf"
}

# corvane_demo_air DIR
# The folder of the air that the slot radios of DIR share (see
# corvane_demo_start_slot_radios).
corvane_demo_air() { printf '%s/air\n' "$1"; }

# corvane_demo_start_slot_radios BIN DIR N
# For Station Mode with N cable slots (1 to 8): starts N-1 more radios beside
# the demo radio, BIN/corvane-virtual-radio with the default data, the serial
# numbers S0002 to S000N, their links at DIR/radio2 to DIR/radioN and their
# output in DIR/radio2.log and so on, all on the air
# "$(corvane_demo_air DIR)"; start the demo radio with that air too
# (corvane_demo_start_radio BIN LINK LOG --air "$(corvane_demo_air DIR)"), so
# its instrument measures whichever radio a slot tunes. Sets
# corvane_demo_slot_radios (their process ids, to stop them) and
# corvane_demo_slot_links (their links, slot 2 first); returns non-zero when
# N is out of range or a radio did not start.
corvane_demo_start_slot_radios() {
  local bin="$1" dir="$2" n="$3" k link pid air
  corvane_demo_slot_radios=()
  corvane_demo_slot_links=()
  case "$n" in
    [1-8]) ;;
    *) echo "corvane_demo_start_slot_radios: N must be 1 to 8, not '$n'" >&2; return 1 ;;
  esac
  air="$(corvane_demo_air "$dir")"
  mkdir -p "$dir" "$air"
  for ((k = 2; k <= n; k++)); do
    link="$dir/radio$k"
    "$bin/corvane-virtual-radio" --link "$link" --serial "S000$k" --line-speed --air "$air" \
      > "$dir/radio$k.log" 2>&1 &
    pid=$!
    corvane_demo_slot_radios+=("$pid")
    for _ in $(seq 100); do
      { [ -L "$link" ] || ! kill -0 "$pid" 2>/dev/null; } && break
      sleep 0.05
    done
    if ! kill -0 "$pid" 2>/dev/null; then
      cat "$dir/radio$k.log" >&2
      return 1
    fi
    corvane_demo_slot_links+=("$link")
  done
}
