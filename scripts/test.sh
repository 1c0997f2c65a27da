#!/usr/bin/env bash
# Sets up and builds (fast when all is there), then runs every test suite.
# Starts its own virtual X server when there is no display. Extra arguments go
# to ctest, so that labels and names select suites:
#   scripts/test.sh -L guard             the suites labelled guard
#   scripts/test.sh -LE 'package|sdk'    all but the package and SDK checks
#   scripts/test.sh -R tst_viewmode      by name
#   scripts/test.sh --print-labels       the labels there are
# Every test has a time-out of its own (tests/CMakeLists.txt), which ends it as
# hung with its name.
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
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
