#!/usr/bin/env bash
# Installs what the build needs and builds everything into build/, or only the
# TARGETs given (scripts/setup.sh [TARGET...]).
# Safe to run again: every step whose result is already there is skipped.
# SOLIDPANE_BUILD_DIR, SOLIDPANE_VENV, SOLIDPANE_WINEPREFIX and SOLIDPANE_CMAKE_ARGS
# (used on the first configure) let another build tree share the same set-up.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SOLIDPANE_BUILD_DIR:-$root/build}
venv=${SOLIDPANE_VENV:-$build/venv}
f3d_version=4.0.0

say() { printf '[setup] %s\n' "$*"; }
fail() { printf '[setup] error: %s\n' "$*" >&2; exit 1; }

# 1. Debian packages.
packages=(
  build-essential cmake ninja-build
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-svg-dev libgl-dev
  python3 python3-venv
  xvfb xauth libgl1-mesa-dri libglx-mesa0
  libegl1 libegl-mesa0
  patchelf desktop-file-utils shared-mime-info
  dpkg-dev lintian help2man bubblewrap xdg-utils libglib2.0-bin tumbler dbus-daemon
  libkf5kio-dev qtbase5-dev kio kio-extras
  g++-mingw-w64-x86-64-posix wine64
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  say "installing Debian packages: ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || fail "packages missing (${missing[*]}) and not root: install them with apt-get"
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -qq || fail "apt-get update failed; check the network and /etc/apt/sources.list"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    || fail "apt-get could not install: ${missing[*]}"
else
  say "Debian packages: all present"
fi

# 2. libf3d from its official wheel, in a virtual environment inside the build tree.
mkdir -p "$build"
stamp=$venv/.f3d-$f3d_version
if [ ! -f "$stamp" ]; then
  say "making $venv with f3d==$f3d_version"
  python3 -m venv "$venv" || fail "python3 -m venv failed: install python3-venv"
  "$venv/bin/pip" install --disable-pip-version-check -q "f3d==$f3d_version" \
    || fail "pip could not install f3d==$f3d_version (PyPI reachable?)"
  touch "$stamp"
else
  say "f3d $f3d_version: present in $venv"
fi

# 3. A Wine prefix for the Windows-branch test; made once (the first start takes seconds).
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || true)
[ -n "$wine" ] || fail "wine64 not found: install the Debian package wine64"
export WINEPREFIX=${SOLIDPANE_WINEPREFIX:-$build/wine} WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  say "making the Wine prefix $WINEPREFIX"
  "$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot failed in $WINEPREFIX"
  "$(dirname "$wine")/wineserver" -w || true
else
  say "Wine prefix: present"
fi

# 4. Configure (once) and build.
if [ ! -f "$build/build.ninja" ]; then
  say "configuring with CMake"
  cmake -S "$root" -B "$build" -G Ninja \
    -DSOLIDPANE_F3D_PYTHON="$venv/bin/python" \
    -DSOLIDPANE_WINE="$wine" -DSOLIDPANE_WINEPREFIX="$WINEPREFIX" \
    ${SOLIDPANE_CMAKE_ARGS:-} \
    || fail "CMake configuration failed (see above)"
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
say "building ${*:-everything}"
cmake --build "$build" "${targets[@]}" || fail "build failed (see above)"
say "done: build tree $build"
