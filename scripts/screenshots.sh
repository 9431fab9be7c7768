#!/usr/bin/env bash
# Makes the README's screenshots: the real tool under Xvfb, wired to the
# virtual radio, driven with the keyboard as a technician would. Re-run it
# whenever the window changes:  scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
corvane_install_deps cmake g++ qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite xvfb xauth fonts-wqy-zenhei qt6-translations-l10n imagemagick xdotool poppler-utils

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target corvane-tune corvane-virtual-radio corvane-dat corvane-mkdefault default_data >/dev/null

out="$PWD/docs/screenshots"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/config/Corvane"
printf '[General]\ngbPort=9\n\n[SerialPorts]\nCOM9=%s\n' "$work/radio" > "$work/config/Corvane/Corvane Tune.conf"
# The radio holds a tuned image of its own, so the read visibly changes the panels.
{ cat data/default_image.txt
  echo "word 77 2410 2475 2530 2600 2660 2735 2810"
  echo "byte 155 0xC6 0xC5"
  echo "word 92 1290 1305 1320 1330 1345 1360 1372"
  echo "text 9 5 R0042"
  echo "text 15 5 CV-8"
  echo "text 21 7 M123456"
  echo "text 37 4 V1.3"
  echo "text 43 8 20261130"; } > "$work/radio.txt"
build/bin/corvane-mkdefault "$work/radio.txt" "$work/radio.dat"

cat > "$work/drive.sh" <<'DRIVE'
set -euo pipefail
bin="$1"; work="$2"; out="$3"
"$bin/corvane-virtual-radio" --link "$work/radio" --image "$work/radio.dat" --instrument 0 --quiet > "$work/radio.log" 2>&1 &
radio=$!
for _ in $(seq 100); do [ -L "$work/radio" ] && break; sleep 0.05; done
# Tools > Auto-Tune reaches the radio's instrument on the port it chose.
port=""
for _ in $(seq 40); do
  port="$(sed -n 's/.*instrument on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/radio.log" | head -n 1)"
  [ -n "$port" ] && break
  sleep 0.05
done
printf '\n[AutoTune]\nPort=%s\n\n[Station]\nGroups=SF, GGL, DGL\nReportFolder=%s\n' "$port" "$work/reports" >> "$work/config/Corvane/Corvane Tune.conf"
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" "$bin/corvane-tune" &
tool=$!
trap 'kill $tool $radio 2>/dev/null || true' EXIT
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
keys alt+t Down Return   # Tools > Station Mode: the radio scanned, its whole sequence run
st="$(dialog 'Station Mode')"
xdotool type --delay 60 R0042
xdotool key Return
sleep 8
import -window "$st" "$out/station.png"
xdotool key Escape    # close it
sleep 0.5
keys alt+l Down Return   # Language > Chinese (the menu opens on English)
keys Up Down           # choose the volume panel again: its title follows the language
shot chinese
DRIVE
xvfb-run -a -s "-screen 0 1280x900x24" bash "$work/drive.sh" "$PWD/build/bin" "$work" "$out"
# The first page of the radio's tuning report, as File > Print Report makes it.
(cd "$work" && "$OLDPWD/build/bin/corvane-dat" report radio.dat report.pdf)
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$work/report.pdf" "$out/report"
ls -1 "$out"
