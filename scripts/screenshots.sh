#!/usr/bin/env bash
# Makes the README's screenshots: the real tool under Xvfb, wired to the
# virtual radio, driven with the keyboard as a technician would. The radio,
# its instrument and the settings are those ./run.sh starts with
# (scripts/demo.sh), so every picture can be had again from ./run.sh by the
# steps below. Re-run it whenever the window changes:  scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
source scripts/demo.sh
corvane_install_deps cmake g++ qt6-base-dev qt6-serialport-dev qt6-httpserver-dev qt6-websockets-dev libsqlite3-dev nlohmann-json3-dev libqt6sql6-sqlite xvfb xauth fonts-wqy-zenhei qt6-translations-l10n imagemagick xdotool poppler-utils

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target "${corvane_demo_targets[@]}" >/dev/null

out="$PWD/docs/screenshots"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
# A fresh copy of ./run.sh's .run/ folder: settings, records and reports.
corvane_demo_settings "$work/config/Corvane/Corvane Tune.conf" "$work/radio" "$work/reports"
# Station Mode with three cable slots: the demo radio on COM9 and two more
# radios on the same air (started by the drive) on COM10 and COM11.
sed -i -e "/^COM9=/a COM10=$work/radio2\nCOM11=$work/radio3" \
  -e '/^\[Station\]/a Slots=3\nPort1=COM9\nPort2=COM10\nPort3=COM11' \
  "$work/config/Corvane/Corvane Tune.conf"

cat > "$work/drive.sh" <<'DRIVE'
set -euo pipefail
repo="$1"; work="$2"; out="$3"
bin="$repo/build/bin"
source "$repo/scripts/demo.sh"
corvane_demo_start_radio "$bin" "$work/radio" "$work/radio.log" --quiet --air "$(corvane_demo_air "$work")"
radio=$corvane_demo_radio
corvane_demo_start_slot_radios "$bin" "$work" 3
slot_radios="${corvane_demo_slot_radios[*]}"
corvane_demo_point_autotune "$work/config/Corvane/Corvane Tune.conf" "$corvane_demo_instrument_port"
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" "$bin/corvane-tune" &
tool=$!
trap 'kill $tool $radio $slot_radios 2>/dev/null || true' EXIT
wid=""
for _ in $(seq 100); do
  wid="$(xdotool search --onlyvisible --name '^Corvane Tune' 2>/dev/null | head -1 || true)"
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { echo "the window did not appear" >&2; exit 1; }
keys() { xdotool windowfocus --sync "$wid" 2>/dev/null || true; xdotool key --delay 120 "$@"; sleep 0.4; }
shot() { sleep 0.5; import -window "$wid" "$out/$1.png"; }
# The window named $1 once it is on show (its id), focused; the script ends when it never comes.
dialog() {
  local id=""
  for _ in $(seq 50); do
    id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)"
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "the $1 window did not appear" >&2; exit 1; }
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  echo "$id"
}

keys ctrl+r            # read from the radio
sleep 1
xdotool key Return     # "Reading completed!"
sleep 0.5
keys Down              # FreqSet & Knob: the band panel
shot band
keys Down Right Down Down   # TX, open it, Freq Deviation Calibration, High Power
keys Tab Tab Tab Tab Tab Up    # into the fourth point's box, one step up: its marker and the ring on the curve
shot high-power
keys F12 Up Up         # View > Traffic Monitor, then two more steps, each sent at once
sleep 0.5
shot traffic-monitor
keys F12               # the monitor closed again
keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab   # back to the tree
keys Down Down Down Down Down Down Down Right Down   # ... RX, open it, Volume
shot volume
keys alt+t Return      # Tools > Auto-Tune: SF, high and low power at every point
dlg="$(dialog Auto-Tune)"
xdotool key alt+s     # Start
sleep 6
import -window "$dlg" "$out/auto-tune.png"
xdotool key Escape    # close it
sleep 0.5
keys alt+t Down Return   # Tools > Station Mode: three radios scanned, one into each slot
st="$(dialog 'Station Mode')"
for serial in R0042 S0002 S0003; do   # as fast as a scanner types
  xdotool type --delay 5 "$serial"
  xdotool key Return
done
sleep 0.2              # the slots' auto-tunes take the instrument in turn
import -window "$st" "$out/station.png"
for _ in $(seq 120); do  # every slot's radio through its sequence
  [ -f "$work/reports/S0003.pdf" ] && [ -f "$work/reports/S0002.pdf" ] && [ -f "$work/reports/R0042.pdf" ] && break
  sleep 0.5
done
sleep 1
xdotool key Escape    # close it
sleep 0.5
keys alt+l Down Return   # Language > Chinese (the menu opens on English)
keys Up Down           # choose the volume panel again: its title follows the language
shot chinese
DRIVE
xvfb-run -a -s "-screen 0 1280x900x24" bash "$work/drive.sh" "$PWD" "$work" "$out"
# The first page of the report Station Mode saved for the radio after its
# auto-tune and write: the values before the write beside the new ones.
[ -f "$work/reports/R0042.pdf" ] || { echo "Station Mode saved no report" >&2; exit 1; }
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$work/reports/R0042.pdf" "$out/report"
ls -1 "$out"
