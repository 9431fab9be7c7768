#!/usr/bin/env bash
# Builds Corvane Tune and runs every test. Installs what is missing on Debian 12.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
# postgresql: the tests start servers of their own (and must not skip them here);
# chromium, nodejs and npm: the line's page is tested in a real browser.
corvane_install_deps cmake g++ qt6-base-dev qt6-serialport-dev qt6-httpserver-dev qt6-websockets-dev libsqlite3-dev nlohmann-json3-dev libqt6sql6-sqlite libqt6sql6-psql postgresql \
  poppler-utils fonts-wqy-zenhei qt6-translations-l10n chromium nodejs
export CORVANE_REQUIRE_POSTGRES=1
# The line's page is tested in Debian's Chromium, driven by npm's puppeteer-core
# (as package-lock.json pins it; it downloads no browser). Debian's npm, unless
# the machine's Node.js brings its own.
command -v npm >/dev/null || corvane_install_deps npm
(cd tests/web && npm ci --no-audit --no-fund)

jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON
cmake --build build -j"$jobs"
# The benchmarks are built too (scripts/bench.sh runs them), so they keep up with the code.
cmake --build build -j"$jobs" --target bench
ctest --test-dir build --output-on-failure -j"$jobs"
scripts/package_test.sh build
scripts/fuzz_smoke.sh build-fuzz

# A Release build too: its optimiser warns of what the others do not see, and
# CORVANE_WERROR holds in every build type.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DCORVANE_WERROR=ON
cmake --build build-release -j"$jobs"

# The whole suite again under AddressSanitizer, LeakSanitizer and UBSan.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON -DCORVANE_SANITIZE=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs"
