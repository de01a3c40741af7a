#!/usr/bin/env bash
# The soak: deskwand (as built in BIN_FOLDER) on a private Xvfb display,
# connected to a simulated desk that sends full-screen updates back to back,
# while the pen drags across the desk screen, for SOAK_SECONDS (default 600).
# Prints the updates a second and deskwand's memory (RSS) at the start and at
# the end; fails when the memory grew by more than 5 MB, when no update or no
# pen message went through, or when deskwand died.
#   tools/soak.sh BIN_FOLDER
# Loopback only: the desk on 127.0.13.2, deskwand on 127.0.13.1.
set -euo pipefail
bin=${1:?usage: tools/soak.sh BIN_FOLDER}
seconds=${SOAK_SECONDS:-600}
case "$seconds" in '' | *[!0-9]*) echo "soak: SOAK_SECONDS must be a number of seconds" >&2; exit 2 ;; esac
# Memory is measured from the end of the warm-up, when the caches and the
# allocator's pools of a connected, drawing program are filled.
warmup=$((seconds < 60 ? seconds / 4 : 15))
limit_kb=5120
desk=127.0.13.2
remote=127.0.13.1
for program in deskwand deskwand-desk; do
  [ -x "$bin/$program" ] || { echo "soak: $bin/$program is not built" >&2; exit 1; }
done
for tool in Xvfb xdotool xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "soak: $tool is not installed (./run deps)" >&2; exit 1; }
done

dir=$(mktemp -d /tmp/deskwand-soak-XXXXXX)
xvfb_pid= desk_pid= app_pid=
cleanup() {
  exec 3>&- 2>/dev/null || true
  for pid in $app_pid $desk_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$dir"
}
trap cleanup EXIT INT TERM

# Waits up to $1 tenths of a second for the command that follows.
wait_for() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

display=
for ((n = 400; n < 500; n++)); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=:$n; break; fi
done
[ -n "$display" ] || { echo "soak: no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 800x700x24 -nolisten tcp -noreset >"$dir/xvfb.out" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
wait_for 100 xdpyinfo >/dev/null 2>&1 || { echo "soak: Xvfb did not start" >&2; exit 1; }

mkfifo "$dir/desk.in"
"$bin/deskwand-desk" --address "$desk" --demo --quiet --log "$dir/desk.log" <"$dir/desk.in" \
  >"$dir/desk.out" 2>&1 &
desk_pid=$!
exec 3>"$dir/desk.in"
QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$dir "$bin/deskwand" --address "$remote" \
  --settings "$dir/registry.db" --connect "$desk" >"$dir/deskwand.out" 2>&1 &
app_pid=$!

log_has() { grep -q "$1" "$dir/desk.log" 2>/dev/null; }
wait_for 300 log_has '"receive_channel_open"' || {
  echo "soak: deskwand did not connect to the desk" >&2
  cat "$dir/deskwand.out" >&2
  exit 1
}
window=
find_window() { window=$(xdotool search --name '^Deskwand( - .*)?$' 2>/dev/null | head -n 1) && [ -n "$window" ]; }
wait_for 100 find_window || { echo "soak: no Deskwand window" >&2; exit 1; }

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status" 2>/dev/null || echo 0; }
# Streamed frames the desk has had acknowledged so far.
acknowledged() {
  local before
  before=$(grep -c '"stream_count"' "$dir/desk.log" || true)
  echo "stream count" >&3
  wait_for 50 test "$(grep -c '"stream_count"' "$dir/desk.log" || true)" -gt "$before" || true
  grep '"stream_count"' "$dir/desk.log" | tail -n 1 | sed 's/.*"acknowledged":\([0-9]*\).*/\1/'
}
# One drag of the pen across the desk screen (its top is 26 below the window's).
drag() {
  local y=$((26 + 40 + RANDOM % 200)) args=() x
  args+=(mousemove --window "$window" 10 "$y" mousedown 1)
  for ((x = 20; x <= 230; x += 15)); do args+=(sleep 0.02 mousemove --window "$window" "$x" "$y"); done
  args+=(mouseup 1)
  xdotool "${args[@]}" 2>/dev/null || true
}
alive() { kill -0 "$app_pid" 2>/dev/null; }

echo "stream on" >&3
echo "soak: ${seconds} s of full-screen updates and pen drags (warm-up ${warmup} s)"
start=$SECONDS
while alive && ((SECONDS - start < warmup)); do drag; done
rss_start=$(rss_kb)
frames_start=$(acknowledged)
measured=$SECONDS
echo "soak: deskwand RSS at start: ${rss_start} kB"

last_minute=$SECONDS last_frames=$frames_start
# At most one drag a tenth of a second, so the loop's count is bounded too.
for ((round = 0; round < seconds * 10 && SECONDS - start < seconds; round++)); do
  alive || break
  drag
  if ((SECONDS - last_minute >= 60)); then
    frames=$(acknowledged)
    echo "soak: $((SECONDS - start)) s: $(((frames - last_frames) / (SECONDS - last_minute))) updates a second, RSS $(rss_kb) kB"
    last_minute=$SECONDS last_frames=$frames
  fi
done

if ! alive; then
  echo "soak: FAILED: deskwand ended during the run" >&2
  tail -n 20 "$dir/deskwand.out" >&2
  exit 1
fi
rss_end=$(rss_kb)
frames_end=$(acknowledged)
elapsed=$((SECONDS - measured))
echo "stream off" >&3
wrong=$(grep '"stream_count"' "$dir/desk.log" | tail -n 1 | sed 's/.*"wrong_acks":\([0-9]*\).*/\1/')
pens=$(grep -c '"event":"pen"' "$dir/desk.log" || true)
rate=$(((frames_end - frames_start) / (elapsed > 0 ? elapsed : 1)))
growth=$((rss_end - rss_start))
echo "soak: ${rate} updates a second (full-screen, acknowledged) over ${elapsed} s;" \
  "${pens} pen messages reached the desk"
echo "soak: deskwand RSS at start ${rss_start} kB, at end ${rss_end} kB (${growth} kB)"
failed=0
if ((growth > limit_kb)); then echo "soak: FAILED: memory grew by more than 5 MB" >&2; failed=1; fi
if ((rate == 0)); then echo "soak: FAILED: no screen updates went through" >&2; failed=1; fi
if ((pens == 0)); then echo "soak: FAILED: no pen message reached the desk" >&2; failed=1; fi
if [ "${wrong:-0}" != 0 ]; then echo "soak: FAILED: ${wrong} wrong acknowledgements" >&2; failed=1; fi
exit $failed
