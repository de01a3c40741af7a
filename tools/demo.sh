#!/usr/bin/env bash
# The demo: a simulated desk on 127.0.0.2 and deskwand on 127.0.0.1, on one
# machine. Closing the deskwand window ends both.
#   tools/demo.sh BIN_FOLDER [--xvfb] [deskwand options...]
# --xvfb runs both on a private Xvfb display; the window is then not visible.
# Without any display the demo runs there by itself: it connects to the desk,
# taps the desk screen, saves a screenshot to build/demo.png and ends.
set -euo pipefail
bin=${1:?usage: tools/demo.sh BIN_FOLDER [--xvfb] [deskwand options]}
shift
use_xvfb=0
if [ "${1:-}" = "--xvfb" ]; then
  use_xvfb=1
  shift
fi
for program in deskwand deskwand-desk; do
  if [ ! -x "$bin/$program" ]; then
    echo "demo: $bin/$program is not built; run ./run build release first" >&2
    exit 1
  fi
done

xvfb_pid=
desk_pid=
cleanup() {
  if [ -n "$desk_pid" ]; then
    kill "$desk_pid" 2>/dev/null || true
    wait "$desk_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT INT TERM

# The demo without a screen: connect, tap a button on the desk screen, type,
# and keep a screenshot of the result.
run_headless() {
  local shot=build/demo.png window
  "$bin/deskwand" --address 127.0.0.1 --connect 127.0.0.2 "$@" &
  local app=$!
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Deskwand( - .*)?$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
  done
  sleep 4  # the desk's heartbeat, the connection and the first screen update
  if [ -n "$window" ]; then
    xdotool mousemove --window "$window" 40 80 click 1 2>/dev/null || true
    xdotool type --window "$window" "go 1" 2>/dev/null || true
    sleep 1
  fi
  mkdir -p build
  if import -window root -crop 240x320+0+0 "$shot" 2>/dev/null; then
    echo "demo: screenshot of the connected remote saved to $shot"
  else
    echo "demo: could not take a screenshot" >&2
  fi
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}

headless=0
if [ "$use_xvfb" = 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: there is no display; running on a private Xvfb display and saving a screenshot"
  use_xvfb=1
  headless=1
fi
if [ "$use_xvfb" = 1 ]; then
  if ! command -v Xvfb >/dev/null; then
    echo "demo: Xvfb is not installed (./run deps installs it)" >&2
    exit 1
  fi
  # The first display number without a lock file.
  n=90
  while [ -e "/tmp/.X$n-lock" ] && [ $n -lt 190 ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 640x700x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  echo "demo: running on the private display :$n"
fi

"$bin/deskwand-desk" --address 127.0.0.2 --demo --quiet &
desk_pid=$!
echo "demo: desk simulator on 127.0.0.2; deskwand on 127.0.0.1 - tap the desk to connect"
if [ "$headless" = 1 ]; then
  run_headless
  exit 0
fi
status=0
"$bin/deskwand" --address 127.0.0.1 "$@" || status=$?
exit "$status"
