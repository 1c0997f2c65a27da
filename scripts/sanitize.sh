#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs the suites there. Not part of CI: it doubles the time.
# Shares the virtual environment and Wine prefix of build/ (or those SOLIDPANE_VENV
# and SOLIDPANE_WINEPREFIX name); SOLIDPANE_CMAKE_ARGS is passed on. Extra arguments go to ctest.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" # the shared set-up in build/

# Mesa and VTK keep memory until exit on purpose: leak reports would drown the rest.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/ubsan.supp
SOLIDPANE_BUILD_DIR=$root/build-sanitize \
SOLIDPANE_VENV=${SOLIDPANE_VENV:-$root/build/venv} \
SOLIDPANE_WINEPREFIX=${SOLIDPANE_WINEPREFIX:-$root/build/wine} \
SOLIDPANE_CMAKE_ARGS="-DSOLIDPANE_SANITIZE=ON -DSOLIDPANE_BUILD_WINDOWS_TESTS=OFF ${SOLIDPANE_CMAKE_ARGS:-}" \
  exec "$root/scripts/test.sh" "$@"
