#!/usr/bin/env bash
# The display's windowed mode under Wine in Xvfb: an overlapping window whose
# client area shows the red frame, closed by Escape with status 0.
#   run_windowed_wine.sh WINDOWED_DISPLAY_CHECK_EXE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/preamble.sh"
check=$(realpath "$1")
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
end_on_exit check_pid xvfb_pid
fail_log "$work/out.log" check

# Wine's desktop belongs to the X server it first met (see run_disk_wine.sh).
wineserver -w 2>/dev/null || true
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

cd "$work"
wine "$check" >"$work/out.log" 2>&1 &
check_pid=$!
window=""
for _ in $(seq 300); do
  window=$(xdotool search --name '^Zonatrak #4$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$check_pid" 2>/dev/null || fail "the check ended before its window appeared"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled 'Zonatrak #4' appeared"
sleep 2
import -window root "$work/screen.png"
# The middle of the screen is inside the centred window's client area.
centre=$(convert "$work/screen.png" -format '%[pixel:p{320,240}]' info:)
case "$centre" in
  "srgb(255,0,0)" | red) ;;
  *) fail "the window's client area shows $centre, not the red frame" ;;
esac
xdotool windowfocus --sync "$window" key Escape
status=0
for _ in $(seq 100); do kill -0 "$check_pid" 2>/dev/null || break; sleep 0.1; done
wait "$check_pid" || status=$?
check_pid=""
[ "$status" -eq 0 ] || fail "exit status $status after Escape"
[ ! -e "$work/debug.log" ] || fail "debug.log was written: $(cat "$work/debug.log")"
echo "PASS: windowed display shows the frame, Escape ends it with status 0"
