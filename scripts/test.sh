#!/usr/bin/env bash
# Sets up and builds (fast when all is there), then runs every test suite.
# Starts its own virtual X server when there is no display. Extra arguments go to ctest.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SOLIDPANE_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"

xvfb_pid=
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 130); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      break
    fi
    xvfb_pid=
  done
  [ -n "${DISPLAY:-}" ] || { echo "[test] error: could not start Xvfb (install the Debian package xvfb)" >&2; exit 1; }
  echo "[test] started Xvfb on $DISPLAY"
fi

jobs=$(nproc 2>/dev/null || echo 2); [ "$jobs" -gt 4 ] && jobs=4
echo "[test] running the suites ($jobs at a time)"
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$jobs" "$@"
