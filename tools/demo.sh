#!/usr/bin/env bash
# The demo: a simulated desk on 127.0.0.2 and deskwand on 127.0.0.1, on one
# machine. Closing the deskwand window ends both.
#   tools/demo.sh BIN_FOLDER [--xvfb] [deskwand options...]
# --xvfb runs both on a private Xvfb display (for a machine without a screen);
# the window is then not visible, but the run shows that everything starts.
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

if [ "$use_xvfb" = 1 ]; then
  if ! command -v Xvfb >/dev/null; then
    echo "demo: Xvfb is not installed (./run deps installs it)" >&2
    exit 1
  fi
  # The first display number without a lock file.
  n=90
  while [ -e "/tmp/.X$n-lock" ] && [ $n -lt 190 ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 640x700x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  echo "demo: running on the private display :$n"
elif [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: there is no display (DISPLAY is not set)." >&2
  echo "demo: run it on a desktop, or with a private Xvfb: ./run demo --xvfb" >&2
  exit 1
fi

"$bin/deskwand-desk" --address 127.0.0.2 --demo --quiet &
desk_pid=$!
echo "demo: desk simulator on 127.0.0.2; deskwand on 127.0.0.1 - tap the desk to connect"
status=0
"$bin/deskwand" --address 127.0.0.1 "$@" || status=$?
exit "$status"
