#!/usr/bin/env bash
# Builds the Debian package in a build folder (argument, default build-pkg) with
# the prefix /usr and checks it: its file list, its control fields, the
# copyright file and the changelog, the manual pages, the AppStream metadata,
# the desktop entry, what lintian says of it, and that the programs, unpacked
# from it and started through their bin links, run and find CSWJ.dat beside them.
#
# With CORVANE_PACKAGE_INSTALL=1, as root on a machine where that is safe (CI),
# it also installs the package with apt-get, runs the installed programs from
# PATH and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
corvane_install_deps cmake g++ qt6-base-dev qt6-serialport-dev qt6-httpserver-dev qt6-websockets-dev libsqlite3-dev nlohmann-json3-dev libqt6sql6-sqlite libqt6sql6-psql poppler-utils dpkg-dev desktop-file-utils file strace \
  lintian appstream man-db groff-base gzip

build="${1:-build-pkg}"
[[ "$build" = /* ]] || build="$PWD/$build"
jobs="$(nproc 2>/dev/null || echo 2)"
programs=(corvane-tune corvane-virtual-radio corvane-dat)
progdir=/usr/lib/corvane-tune

fail() { echo "package test: FAIL: $*" >&2; exit 1; }
ok() { echo "package test: ok: $*"; }

work="$(mktemp -d)"
mkdir -m 700 "$work/runtime"
started=()        # processes this script started and still has to stop
installed_by_us=0
cleanup() {
  local p
  for p in "${started[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ "$installed_by_us" = 1 ]; then
    echo "package test: removing corvane-tune again"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y corvane-tune >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- build the package ---------------------------------------------------------
# A fresh folder builds only what the package needs; a folder that has a build
# already (./test.sh hands over its own) keeps its settings, tests included.
configure=(-DCMAKE_INSTALL_PREFIX=/usr -DCORVANE_WERROR=ON)
[ -f "$build/CMakeCache.txt" ] || configure+=(-DBUILD_TESTING=OFF)
cmake -S . -B "$build" "${configure[@]}" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "configure failed"; }
cmake --build "$build" -j"$jobs" >"$work/build.log" 2>&1 ||
  { tail -n 60 "$work/build.log" >&2; fail "build failed"; }
rm -f "$build"/corvane-tune_*.deb
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }

version="$(sed -n 's/^project([^)]*VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
release_date="$(sed -n 's/^set(CORVANE_RELEASE_DATE \([0-9-]*\))$/\1/p' cmake/install.cmake)"
appstream_id="$(sed -n 's/^set(CORVANE_APPSTREAM_ID \([^)]*\))$/\1/p' cmake/install.cmake)"
[ -n "$release_date" ] && [ -n "$appstream_id" ] ||
  fail "cannot read CORVANE_RELEASE_DATE and CORVANE_APPSTREAM_ID from cmake/install.cmake"
arch="$(dpkg --print-architecture)"
debs=("$build"/corvane-tune_*.deb)
deb="$build/corvane-tune_${version}_${arch}.deb"
[ "${debs[*]}" = "$deb" ] || fail "expected exactly $deb, cpack made: ${debs[*]}"
ok "built $(basename "$deb")"

# --- file list --------------------------------------------------------------------
# Every entry that is not a folder, with its mode: the three programs and CSWJ.dat
# in one program folder, links in /usr/bin, the desktop entry, the icon, the
# AppStream metadata, the copyright file, the changelog, the manual pages and the
# udev rules of the programming cables, and nothing else (no build tool, no test
# programs).
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { p = $6; sub(/^\./, "", p); print $1, p }' | sort >"$work/files"
{
  for p in "${programs[@]}"; do
    echo "-rwxr-xr-x $progdir/$p"
    echo "lrwxrwxrwx /usr/bin/$p"
    echo "-rw-r--r-- /usr/share/man/man1/$p.1.gz"
  done
  echo "-rw-r--r-- /usr/share/doc/corvane-tune/copyright"
  echo "-rw-r--r-- /usr/share/doc/corvane-tune/changelog.gz"
  echo "-rw-r--r-- /usr/share/metainfo/$appstream_id.metainfo.xml"
  echo "-rw-r--r-- $progdir/CSWJ.dat"
  # Started by corvane-dat for `report`, from the program folder only.
  echo "-rwxr-xr-x $progdir/corvane-dat-report"
  echo "-rwxr-xr-x $progdir/corvane-dat-serve"
  echo "-rw-r--r-- /usr/share/applications/corvane-tune.desktop"
  echo "-rw-r--r-- /usr/share/icons/hicolor/scalable/apps/corvane-tune.svg"
  echo "-rw-r--r-- /usr/lib/udev/rules.d/70-corvane-tune.rules"
} | sort >"$work/files.expected"
diff -u "$work/files.expected" "$work/files" >&2 || fail "file list differs (- expected, + in the package)"
ok "file list"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for p in "${programs[@]}"; do
  [ "$(readlink -f "$root/usr/bin/$p")" = "$root$progdir/$p" ] ||
    fail "/usr/bin/$p does not lead to $progdir/$p (it points to $(readlink "$root/usr/bin/$p"))"
  file -b "$root$progdir/$p" | grep -q '^ELF .* executable' || fail "$progdir/$p is not an executable: $(file -b "$root$progdir/$p")"
done
[ "$(file -b --mime-type "$root/usr/share/icons/hicolor/scalable/apps/corvane-tune.svg")" = image/svg+xml ] ||
  fail "the icon is not an SVG image"
ok "bin links lead into $progdir; programs are executables; the icon is SVG"

# --- control fields ---------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = corvane-tune ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project says $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = hamradio ] || fail "Section is '$(field Section)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
field Description >"$work/description"
if [ -z "$(head -n 1 "$work/description")" ] || [ "$(wc -l <"$work/description")" -lt 3 ]; then
  fail "Description lacks a summary or a long description"
fi
awk 'length > 80 { exit 1 }' "$work/description" || fail "Description has lines over 80 characters"

# Names of the packages in Depends, alternatives included, without versions.
depends="$(field Depends | sed 's/[,|]/\n/g' | sed 's/^ *//; s/[ (].*//' | sort -u)"
# The package that ships the xcb platform plugin here: without it the tool does
# not start on a desktop.
xcb_pkg="$(dpkg -S '*/qt6/plugins/platforms/libqxcb.so' 2>/dev/null | head -n 1 | cut -d: -f1)" || true
[ -n "$xcb_pkg" ] || fail "cannot tell which package ships the xcb platform plugin (libqxcb.so)"
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6network6 libqt6printsupport6 libqt6httpserver6 libqt6sql6 libqt6sql6-sqlite libqt6sql6-psql qt6-translations-l10n "$xcb_pkg"; do
  grep -qx "$p" <<<"$depends" || fail "Depends lacks $p: $(field Depends)"
done
[ "$(field Recommends)" = fonts-wqy-zenhei ] || fail "Recommends is '$(field Recommends)', not fonts-wqy-zenhei"
ok "control fields; Depends: $(field Depends) (xcb plugin: $xcb_pkg)"

# --- copyright file and changelog ---------------------------------------------------
doc="$root/usr/share/doc/corvane-tune"
maintainer="$(field Maintainer)"
# The machine-readable format: its header, one licence for every file, and the
# pointer to Debian's copy of the licence text instead of a copy of its own.
copyright="$doc/copyright"
[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "copyright does not start with the Format line of the machine-readable format"
grep -qx "Upstream-Contact: $maintainer" "$copyright" || fail "copyright's Upstream-Contact is not the Maintainer ($maintainer)"
awk '/^Files: \*$/ { files = 1 } files && /^License: GPL-3\+$/ { ok = 1 } END { exit !ok }' "$copyright" ||
  fail "copyright lacks 'Files: *' under GPL-3+"
grep -qF '/usr/share/common-licenses/GPL-3' "$copyright" || fail "copyright does not name /usr/share/common-licenses/GPL-3"
[ -f /usr/share/common-licenses/GPL-3 ] || fail "/usr/share/common-licenses/GPL-3, which copyright names, is missing here"
grep -qF '/usr/share/common-licenses/GPL-3' LICENSE && grep -q 'GPL-3.0-or-later' LICENSE ||
  fail "LICENSE does not name GPL-3.0-or-later and where its full text is"

# Compressed with gzip -9n: the header carries neither a file name (flag byte 3)
# nor a time stamp (bytes 4 to 7), so two builds give the same bytes.
check_gzip_n() {
  local header
  gzip -t "$1" 2>/dev/null || fail "${1#"$root"} is not a whole gzip file"
  header="$(od -A n -t u1 -N 8 "$1" | tr -s ' ')"
  [ "$header" = " 31 139 8 0 0 0 0 0" ] || fail "${1#"$root"} has a name or a time stamp in its gzip header:$header"
}
check_gzip_n "$doc/changelog.gz"
zcat "$doc/changelog.gz" >"$work/changelog"
changelog() { dpkg-parsechangelog -l "$work/changelog" -S "$1"; }
[ "$(changelog Source)" = corvane-tune ] || fail "the changelog is of '$(changelog Source)'"
[ "$(changelog Version)" = "$version" ] || fail "the changelog's first entry is $(changelog Version), the project says $version"
[ "$(changelog Maintainer)" = "$maintainer" ] || fail "the changelog is signed by '$(changelog Maintainer)', not the Maintainer"
[ "$(date -u -d "$(changelog Date)" +%F)" = "$release_date" ] ||
  fail "the changelog's first entry is of $(changelog Date), CORVANE_RELEASE_DATE says $release_date"
ok "copyright file (machine-readable, GPL-3+), changelog.gz of $version"

# --- manual pages --------------------------------------------------------------------
# Each page is compressed like the changelog, has a NAME line that whatis and
# apropos can index, and renders without a warning from man (as lintian runs it)
# or from groff with every warning on.
for p in "${programs[@]}"; do
  page="$root/usr/share/man/man1/$p.1.gz"
  check_gzip_n "$page"
  lexgrog "$page" >"$work/whatis" 2>&1 || { cat "$work/whatis" >&2; fail "lexgrog finds no NAME line in $p.1"; }
  grep -qF "\"$p - " "$work/whatis" || fail "the NAME line of $p.1 does not name $p: $(cat "$work/whatis")"
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>"$work/man.err" >/dev/null ||
    { cat "$work/man.err" >&2; fail "man cannot render $p.1"; }
  zcat "$page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>>"$work/man.err"
  [ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; fail "$p.1 renders with warnings"; }
  zcat "$page" | grep -q "^\.TH .* \"Corvane Tune $version\"" || fail "$p.1 does not name version $version"
done
ok "manual pages of ${programs[*]}: compressed, indexed, render without warnings"

# --- AppStream metadata -------------------------------------------------------------
metainfo="$root/usr/share/metainfo/$appstream_id.metainfo.xml"
# Without the network: the screenshot addresses are not fetched. The only remark
# allowed is the info cid-maybe-not-rdns: the ID is the reverse of the
# project's domain under the reserved top-level domain .example, which the
# validator does not know.
appstreamcli validate --no-net --explain "$metainfo" >"$work/appstream" 2>&1 ||
  { cat "$work/appstream" >&2; fail "appstreamcli validate --no-net"; }
if grep -E '^[EWIP]: ' "$work/appstream" | grep -v "^I: $appstream_id:[0-9]*: cid-maybe-not-rdns " >&2; then
  fail "appstreamcli validate reports the remarks above"
fi
grep -qF "<id>$appstream_id</id>" "$metainfo" || fail "the metadata's id is not $appstream_id"
grep -qF '<launchable type="desktop-id">corvane-tune.desktop</launchable>' "$metainfo" ||
  fail "the metadata does not launch corvane-tune.desktop"
grep -qF "<release version=\"$version\" date=\"$release_date\"/>" "$metainfo" ||
  fail "the metadata's release is not $version of $release_date"
grep -qF '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "the metadata's licence is not GPL-3.0-or-later"
# The screenshots it names are the README's, by file name.
grep -o 'docs/screenshots/[a-z0-9-]*\.png' README.md | sed 's|.*/||' | sort -u >"$work/shots.readme"
sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$metainfo" | sort -u >"$work/shots.metainfo"
[ -s "$work/shots.readme" ] || fail "the README shows no screenshot"
diff -u "$work/shots.readme" "$work/shots.metainfo" >&2 || fail "the metadata's screenshots are not the README's (- README, + metadata)"
while read -r shot; do
  [ "$(file -b --mime-type "docs/screenshots/$shot")" = image/png ] || fail "docs/screenshots/$shot is not a PNG image"
done <"$work/shots.readme"
ok "AppStream metadata valid; screenshots $(tr '\n' ' ' <"$work/shots.metainfo")"

# --- desktop entry ----------------------------------------------------------------
desktop="$root/usr/share/applications/corvane-tune.desktop"
# Not even a hint: desktop-file-validate prints nothing for a clean entry.
desktop-file-validate "$desktop" >"$work/validate" 2>&1 || { cat "$work/validate" >&2; fail "desktop-file-validate"; }
[ ! -s "$work/validate" ] || { cat "$work/validate" >&2; fail "desktop-file-validate has remarks"; }
exec_name="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
[ -L "$root/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not a program in /usr/bin"
icon_name="$(sed -n 's/^Icon=//p' "$desktop")"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon_name.svg" ] || fail "Icon=$icon_name has no icon file"
ok "desktop entry valid; Exec and Icon name what the package holds"

# --- udev rules -----------------------------------------------------------------------
# Each programming-cable chip on a tty rule of its own that keeps ModemManager
# away and gives the user at the desk access; numbered before 73-seat-late.rules,
# which turns the uaccess tag into an access list.
rules="$root/usr/lib/udev/rules.d/70-corvane-tune.rules"
for chip in 1a86:7523 067b:2303 10c4:ea60 0403:6001 0403:6015; do
  line="$(grep -E "^SUBSYSTEM==\"tty\", ATTRS\{idVendor\}==\"${chip%%:*}\", ATTRS\{idProduct\}==\"${chip##*:}\"," "$rules")" ||
    fail "the udev rules have no tty rule for $chip"
  grep -qF 'ENV{ID_MM_DEVICE_IGNORE}="1"' <<<"$line" && grep -qF 'TAG+="uaccess"' <<<"$line" ||
    fail "the udev rule for $chip lacks ID_MM_DEVICE_IGNORE or uaccess: $line"
done
[ "$(grep -c 'ATTRS{idVendor}' "$rules")" = 5 ] || fail "the udev rules name other chips than the five"
if udevadm verify --help >/dev/null 2>&1; then
  udevadm verify "$rules" >&2 || fail "udevadm verify finds fault with the udev rules"
fi
ok "udev rules for the CH340, PL2303, CP210x and FTDI cables"

# --- lintian ------------------------------------------------------------------------
# No error, and no warning outside the explained list below. Tags of the lower
# levels (info, pedantic, experimental) are shown and do not fail the test;
# those lintian 2.116 (Debian 12) gives are explained here.
#
# Explained and left:
#   executable-in-usr-lib (experimental): lintian would like the programs in
#     /usr/libexec. They live in /usr/lib/corvane-tune, which Debian Policy 9.1.1
#     allows for a package's own programs, because the tool and the virtual
#     radio find CSWJ.dat beside their executable, and data belongs in /usr/lib,
#     not /usr/libexec; /usr/bin holds links to them.
#   spelling-error-in-binary "unknow" (info, only in some builds) in
#     corvane-virtual-radio: no such word is in the source; the compiler stores
#     the message " REFUSED: unknown command" in 16-byte pieces, and lintian
#     reads the first piece as a word of its own.
# Mended, and watched for below: hardening-no-fortify-functions,
# hardening-no-relro and hardening-no-bindnow (built with _FORTIFY_SOURCE=2,
# -z relro and -z now, see CMakeLists.txt), binary-has-unneeded-section
# (.comment and .note are removed at the stripped install), no-manual-page,
# no-copyright-file, no-changelog.
allowed_warnings=()  # tags of level W that may stay; none at present
lintian_rc=0
lintian --fail-on error --display-info --display-experimental --pedantic --tag-display-limit 0 "$deb" \
  >"$work/lintian" 2>"$work/lintian.err" || lintian_rc=$?
grep -v '^running with root privileges' "$work/lintian.err" >&2 || true
grep -E '^[EWIPX]: ' "$work/lintian" || true
grep -q '^E: ' "$work/lintian" && fail "lintian reports errors"
[ "$lintian_rc" = 0 ] || fail "lintian failed (exit status $lintian_rc)"
while read -r tag; do
  printf '%s\n' "${allowed_warnings[@]}" | grep -qx "$tag" || fail "lintian warns $tag, which is neither mended nor explained"
done < <(sed -n 's/^W: [^:]*: \([^ ]*\).*/\1/p' "$work/lintian" | sort -u)
for tag in hardening-no-fortify-functions hardening-no-bindnow hardening-no-relro binary-has-unneeded-section \
  no-manual-page no-copyright-file no-changelog; do
  ! grep -q "^[EWIPX]: [^:]*: $tag\( \|$\)" "$work/lintian" || fail "lintian says $tag again, which was mended"
done
ok "lintian: no error, no unexplained warning"

# --- the programs run and find CSWJ.dat ---------------------------------------------
tracing=0
strace -qq -e trace=none true 2>/dev/null && tracing=1

# Waits, 50 ms at a time, until the command after the first four arguments
# succeeds: fails saying $4, with the output file $3, once process $1 has
# ended; returns 1 once SECONDS reaches $2.
wait_while_running() {
  local pid="$1" deadline="$2" out="$3" ended="$4"
  shift 4
  until "$@"; do
    kill -0 "$pid" 2>/dev/null || { cat "$out" >&2; fail "$ended"; }
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# Whether the strace log $2 shows a successful open of the file $1.
trace_opened() { grep -F "\"$1\"" "$2" 2>/dev/null | grep -qv '= -1 '; }

# Starts the tool (a path or a name on PATH) under the offscreen platform with
# folders of its own for the settings and the records (never the user's), waits
# until it has opened the data file $2 (seen by strace: the tool prints nothing),
# checks that it still runs two seconds later, and stops it.
check_tool_starts() {
  local exe="$1" dat="$2" log="$work/trace.$RANDOM" pidfile="$work/pid.$RANDOM"
  local -a env=(XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
                QT_QPA_PLATFORM=offscreen)
  # shellcheck disable=SC2016 # the inner shell expands $$, $1 and $2
  if [ "$tracing" = 1 ]; then
    env "${env[@]}" strace -f -qq -e trace=openat -o "$log" \
      sh -c 'echo $$ >"$1"; exec "$2"' sh "$pidfile" "$exe" >"$work/tool.out" 2>&1 &
  else
    env "${env[@]}" sh -c 'echo $$ >"$1"; exec "$2"' sh "$pidfile" "$exe" >"$work/tool.out" 2>&1 &
  fi
  local runner=$! deadline=$((SECONDS + 20)) pid
  started+=("$runner")
  wait_while_running "$runner" "$deadline" "$work/tool.out" "$exe did not start" test -s "$pidfile" ||
    fail "$exe did not start"
  pid="$(cat "$pidfile")"
  started+=("$pid")
  if [ "$tracing" = 1 ]; then
    wait_while_running "$pid" "$deadline" "$work/tool.out" "$exe ended before it opened $dat" \
      trace_opened "$dat" "$log" || { grep CSWJ "$log" >&2 || true; fail "$exe did not open $dat"; }
  fi
  sleep 2
  kill -0 "$pid" 2>/dev/null || { cat "$work/tool.out" >&2; fail "$exe did not keep running"; }
  kill "$pid"
  wait "$runner" 2>/dev/null || true
  started=()
  if [ "$tracing" = 1 ]; then
    ok "$exe started, opened $dat and kept running"
  else
    ok "$exe started and kept running (strace cannot trace here, so the open of $dat is unchecked)"
  fi
}

# Starts the virtual radio and waits for its pseudo-terminal link.
check_radio_starts() {
  local exe="$1" link="$work/radio.$RANDOM" deadline=$((SECONDS + 10))
  "$exe" --link "$link" >"$work/radio.out" 2>&1 &
  local pid=$!
  started+=("$pid")
  wait_while_running "$pid" "$deadline" "$work/radio.out" "$exe ended" test -L "$link" ||
    fail "$exe made no link at $link"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  started=()
  ok "$exe serves a pseudo-terminal"
}

# corvane-dat reads the packaged CSWJ.dat, which is the file the build made.
check_dat() {
  local exe="$1" dat="$2"
  "$exe" show "$dat" >"$work/show" 2>&1 || { cat "$work/show" >&2; fail "$exe show $dat"; }
  [ -s "$work/show" ] || fail "$exe show $dat printed nothing"
  "$exe" diff "$dat" "$build/bin/CSWJ.dat" >&2 || fail "$dat differs from the one the build made"
  [ "$("$exe" --version)" = "corvane-dat $version" ] || fail "$exe --version says '$("$exe" --version)'"
  # The report needs Qt's offscreen platform and fonts, which come with the package's dependencies.
  # It looks for the radio's snapshot in the records: a records folder of its own.
  env -u DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME="$work/data" "$exe" report "$dat" "$work/report.pdf" >&2 ||
    fail "$exe report $dat"
  pdftotext "$work/report.pdf" - | grep -q "High Power (GGL)" || fail "$exe report wrote no report"
  ok "$exe show $dat; it equals the built CSWJ.dat; --version says $version; report makes a PDF"
}

check_dat "$root/usr/bin/corvane-dat" "$root$progdir/CSWJ.dat"
check_tool_starts "$root/usr/bin/corvane-tune" "$root$progdir/CSWJ.dat"
check_radio_starts "$root/usr/bin/corvane-virtual-radio"

# --- install, run from PATH, remove ---------------------------------------------------
if [ "${CORVANE_PACKAGE_INSTALL:-0}" != 1 ]; then
  echo "package test: install step skipped (CORVANE_PACKAGE_INSTALL=1, as root, installs, runs and removes the package)"
  echo "package test: passed"
  exit 0
fi
[ "$(id -u)" -eq 0 ] || fail "CORVANE_PACKAGE_INSTALL=1 needs root"
if dpkg-query -W -f='${Status}' corvane-tune 2>/dev/null | grep -q "ok installed"; then
  fail "corvane-tune is installed already; this step removes what it installs, so remove it first"
fi
apt-get update -qq >/dev/null 2>&1 || echo "package test: apt-get update failed; using the package lists at hand"
installed_by_us=1
# Only the package's own Depends: the tool must start with those alone.
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install $deb"; }
ok "installed $(dpkg-query -W -f='${Package} ${Version}' corvane-tune)"

for p in "${programs[@]}"; do
  [ "$(command -v "$p")" = "/usr/bin/$p" ] || fail "$p on PATH is '$(command -v "$p")', not /usr/bin/$p"
  [ "$(readlink -f "/usr/bin/$p")" = "$progdir/$p" ] || fail "/usr/bin/$p does not lead to $progdir/$p"
done
check_dat corvane-dat "$progdir/CSWJ.dat"
check_tool_starts corvane-tune "$progdir/CSWJ.dat"
check_radio_starts corvane-virtual-radio

DEBIAN_FRONTEND=noninteractive apt-get purge -y corvane-tune >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get purge corvane-tune"; }
installed_by_us=0
for p in "${programs[@]}"; do
  if [ -e "/usr/bin/$p" ] || [ -L "/usr/bin/$p" ]; then fail "/usr/bin/$p is left"; fi
done
[ ! -e "$progdir" ] || fail "$progdir is left"
ok "removed again"
echo "package test: passed"
