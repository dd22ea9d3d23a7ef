#!/usr/bin/env bash
# Sets up what is missing, builds Kalto from scratch and runs every test: once
# in a normal build with warnings as errors, once built with AddressSanitizer
# and UndefinedBehaviorSanitizer so that memory faults fail the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${KALTO_JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen

echo "== Format =="
scripts/check-format.sh
echo "== Folder dependencies =="
scripts/check-layers.sh

run_suite() {
  local dir=$1; shift
  rm -rf "$dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DKALTO_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
}

echo "== Normal build =="
run_suite build-test
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
run_suite build-asan -DKALTO_SANITIZE=ON -DKALTO_BENCH=OFF
