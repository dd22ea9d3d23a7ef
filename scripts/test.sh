#!/usr/bin/env bash
# Sets up what is missing, builds Kalto from scratch and runs every test: once
# in the configuration users install (optimised, with debug information,
# assertions off) with warnings as errors, once in a debug build with
# AddressSanitizer and UndefinedBehaviorSanitizer so that memory faults fail
# the run.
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
  local dir=$1 type=$2; shift 2
  rm -rf "$dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DKALTO_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
}

echo "== Release build (RelWithDebInfo) =="
run_suite build-test RelWithDebInfo
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
run_suite build-asan Debug -DKALTO_SANITIZE=ON -DKALTO_BENCH=OFF
