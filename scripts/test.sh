#!/usr/bin/env bash
# Sets up and builds (fast when all is there), then runs every test suite.
# Starts its own virtual X server when there is no display. Extra arguments go to ctest.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SOLIDPANE_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"

if [ -z "${DISPLAY:-}" ]; then
  # shellcheck source=scripts/xvfb.sh
  . "$root/scripts/xvfb.sh"
  start_xvfb || { echo "[test] error: could not start Xvfb (install the Debian package xvfb)" >&2; exit 1; }
  echo "[test] started Xvfb on $DISPLAY"
fi

jobs=$(nproc 2>/dev/null || echo 2); [ "$jobs" -gt 4 ] && jobs=4
echo "[test] running the suites ($jobs at a time)"
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$jobs" "$@"
