# Sourced by the scripts that need a display: start_xvfb starts a virtual X
# server on the first free display from :90 on, exports DISPLAY and stops the
# server when the calling script exits. Software OpenGL (llvmpipe) goes with it.
start_xvfb() {
  local n pid=
  for n in $(seq 90 130); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n" LIBGL_ALWAYS_SOFTWARE=1
      # shellcheck disable=SC2064 # the pid is meant to be fixed now
      trap "kill $pid 2>/dev/null || true" EXIT
      return 0
    fi
    pid=
  done
  return 1
}
