#!/usr/bin/env bash
# The Wayland tier: the program's windows under weston's headless backend.
# Starts a private compositor (its own XDG_RUNTIME_DIR, mode 0700), runs the
# Wayland GUI tests on it and stops it. Skips, saying why, when weston or the
# tests are missing or the compositor does not come up. Usage: wayland-tier.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/debug}
tests="$build/tests/wayland_gui_tests"
if ! command -v weston >/dev/null; then
  echo "wayland tier: skipped, weston is not installed (./run deps)"
  exit 0
fi
if [ ! -x "$tests" ]; then
  echo "wayland tier: skipped, $tests is not built"
  exit 0
fi
runtime=$(mktemp -d /tmp/deskwand-wayland.XXXXXX)
chmod 700 "$runtime"
socket=deskwand-wayland-$$
weston_pid=
cleanup() {
  if [ -n "$weston_pid" ]; then kill "$weston_pid" 2>/dev/null || true; wait "$weston_pid" 2>/dev/null || true; fi
  rm -rf "$runtime"
}
trap cleanup EXIT
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket="$socket" \
  --width=1024 --height=768 --idle-time=0 >"$runtime/weston.log" 2>&1 &
weston_pid=$!
# Up within five seconds, or not at all.
for _ in $(seq 50); do
  [ -S "$runtime/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -S "$runtime/$socket" ]; then
  echo "wayland tier: skipped, weston's headless backend did not start:"
  tail -n 5 "$runtime/weston.log" | sed 's/^/  /'
  exit 0
fi
export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
# The program itself, under another name: the compositor knows it by its
# desktop file's name. Three seconds of its protocol log, then SIGTERM.
program="$build/bin/deskwand"
if [ -x "$program" ]; then
  ln -s "$(realpath "$program")" "$runtime/remote"
  WAYLAND_DEBUG=client timeout 3 "$runtime/remote" --address 127.0.22.50 \
    --settings "$runtime/registry.db" >"$runtime/program.log" 2>&1 || true
  if ! grep -q 'set_app_id("deskwand")' "$runtime/program.log"; then
    echo "wayland tier: the window's app id is not deskwand:"
    grep -m 5 -e 'set_app_id' -e 'deskwand:' -e 'qt\.' "$runtime/program.log" | sed 's/^/  /'
    exit 1
  fi
  echo "wayland tier: the program's window has the app id deskwand"
fi
timeout 120 "$tests" --gtest_brief=1
