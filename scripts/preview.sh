#!/usr/bin/env bash
# Previews FILE through the preview host and the built plugin file, the way the
# host application would; with no FILE, a sample model that the build writes.
# Usage: scripts/preview.sh [FILE] [host options]   (host options: --help)
# Sets up and builds first what a preview needs: the plugin, its guard, this
# host and the sample (fast when all is there; scripts/test.sh builds the
# rest). Without a display a
# --screenshot run gets a virtual X server of its own.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SOLIDPANE_BUILD_DIR:-$root/build}

say() { printf '[preview] %s\n' "$*"; }
fail() { printf '[preview] error: %s\n' "$*" >&2; exit 1; }

"$root/scripts/setup.sh" solidpane solidpane-guard solidpane-preview solidpane_sample_model

host=$build/preview/solidpane-preview
[ -x "$host" ] || fail "no preview host at $host: the build did not make it (see above)"

file=
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
  file=$1
  shift
fi
help=no
for a in "$@"; do [[ "$a" == -h || "$a" == --help ]] && help=yes; done
if [ -z "$file" ] && [ "$help" = no ]; then
  file=$build/samples/sample.gltf
  [ -f "$file" ] || fail "no sample model at $file: the build did not write it (see above)"
  say "no file given: showing the sample model $file"
fi

if [ -z "${DISPLAY:-}" ] && [ "$help" = no ]; then
  shot=no
  for a in "$@"; do [[ "$a" == --screenshot* ]] && shot=yes; done
  [ "$shot" = yes ] || fail "no display: run it in a desktop session, or add --screenshot FILE.png"
  # shellcheck source=scripts/xvfb.sh
  . "$root/scripts/xvfb.sh"
  start_xvfb || fail "could not start Xvfb (install the Debian package xvfb)"
  say "started Xvfb on $DISPLAY for the screenshot"
fi

say "previewing ${file:-(help)}"
"$host" ${file:+"$file"} "$@"
