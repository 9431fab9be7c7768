#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each briefly on a copy of
# its seed corpus, then over its saved regression inputs. Exits non-zero when
# any target crashes, leaks, trips a sanitizer or an invariant, or hangs.
#   scripts/fuzz_smoke.sh [BUILD_DIR]    (default build-fuzz, relative to the repository)
# FUZZ_SECONDS sets the time per target (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
corvane_install_deps cmake clang libclang-rt-14-dev qt6-base-dev qt6-serialport-dev qt6-httpserver-dev qt6-websockets-dev libsqlite3-dev nlohmann-json3-dev libqt6sql6-sqlite

build="${1:-build-fuzz}"
seconds="${FUZZ_SECONDS:-10}"
jobs="$(nproc 2>/dev/null || echo 2)"
targets=(fuzz_eliminator_decode fuzz_data_file fuzz_dat_show fuzz_vradio_parser fuzz_values_import)

# The compiler is chosen when the folder is first configured; a folder made
# with another compiler gets no fuzz targets and the build below says so.
compiler=()
[ -f "$build/CMakeCache.txt" ] || compiler=(-DCMAKE_CXX_COMPILER=clang++)
cmake -S . -B "$build" "${compiler[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_WERROR=ON -DCORVANE_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
failed=()

for t in "${targets[@]}"; do
  bin="$build/bin/$t"
  mkdir -p "$work/$t" "$artifacts/$t"
  cp fuzz/corpus/"$t"/* "$work/$t/"
  log="$work/$t.log"
  echo "== $t: ${seconds} s from $(ls fuzz/corpus/"$t" | wc -l) seeds"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$t/" "$work/$t" >"$log" 2>&1; then
    tail -n 60 "$log"
    failed+=("$t")
    continue
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$log" || true

  shopt -s nullglob
  regressions=(fuzz/regressions/"$t"/*)
  shopt -u nullglob
  if [ ${#regressions[@]} -gt 0 ]; then
    echo "   and ${#regressions[@]} regression inputs"
    if ! "$bin" -timeout=10 -rss_limit_mb=1024 "${regressions[@]}" >"$log" 2>&1; then
      tail -n 60 "$log"
      failed+=("$t (regressions)")
    fi
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz smoke FAILED: ${failed[*]}; crashing inputs under $artifacts"
  exit 1
fi
echo "fuzz smoke: ${#targets[@]} targets, no crash"
