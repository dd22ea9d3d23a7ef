#!/usr/bin/env bash
# Sets up what is missing, builds Kalto and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALTO_TESTS=OFF -DKALTO_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kalto is built (build/kalto), but there is no display here to show its window on."
  echo "Run it from a desktop session, or under a virtual display: xvfb-run build/kalto"
  exit 1
fi
exec build/kalto
