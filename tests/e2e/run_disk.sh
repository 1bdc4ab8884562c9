#!/usr/bin/env bash
# The music disk in a real X server: it starts, shows the presentation,
# plays sound (into SDL's disk audio file), switches songs by key after the
# intro and ends on Escape with status 0 and no debug.log.
#   run_disk.sh ZONATRAK ZONATRAK_SHOT
# For a made disk: ZT_DISK_TITLE its window's title (default Zonatrak #4),
# ZT_DISK_SONGS its menu songs (default 8), ZT_DISK_KEY the song chosen
# (default 3); ZONATRAK_SHOT draws its frames.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/preamble.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/line_shape.sh"
zonatrak=$1
shot=$2
title=${ZT_DISK_TITLE:-Zonatrak #4}
songs=${ZT_DISK_SONGS:-8}
key=${ZT_DISK_KEY:-3}
end_on_exit disk_pid xvfb_pid
fail_log "$work/out.log" zonatrak
trap 'echo "FAIL: a command failed at line $LINENO" >&2' ERR

start_xvfb 1280x960

# Starts the disk in a fresh folder of its own and waits for its window.
# SDL is held to X11: should it fail to reach the server it reports that
# instead of drawing into an invisible off-screen window.  In a sanitized
# build, what the X and GL libraries keep until exit is not ours to report.
start_disk() {
  mkdir -p "$work/run$1"
  cd "$work/run$1"
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_VIDEODRIVER=x11 \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$PWD/audio.raw" "$zonatrak" >"$work/out.log" 2>&1 &
  disk_pid=$!
  for _ in $(seq 100); do
    xdotool search --name "^$title\$" >/dev/null 2>&1 && return 0
    kill -0 "$disk_pid" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}

# Releases a key in the window (found afresh: SDL may replace its first
# window when it sets up the renderer).
send_key() {
  local window
  window=$(xdotool search --name "^$title\$" 2>/dev/null | tail -n 1 || true)
  [ -n "$window" ] || fail "no window titled '$title'"
  xdotool windowfocus --sync "$window" key "$1" || echo "note: sending $1 failed once" >&2
}

# Reaching a fresh X server now and then fails on a loaded machine; a second
# start in a fresh folder tells that apart from a disk that shows nothing.
if ! start_disk 1; then
  echo "note: first start showed no window: $(tr '\n' ' ' <"$work/out.log")" >&2
  kill "$disk_pid" 2>/dev/null || true
  wait "$disk_pid" 2>/dev/null || true
  start_disk 2 ||
    fail "no window titled '$title' appeared; the server has: $(xwininfo -root -tree 2>&1 | grep -E '^ +0x' | head -n 5)"
fi

# During the intro: the picture is on screen (many colours, not a black screen).
sleep 3
import -window root "$work/intro.png"
colours=$(convert "$work/intro.png" -format %k info:)
[ "$colours" -ge 8 ] || fail "the intro screenshot has only $colours colours"

# The sound went to the device: the disk file holds samples that are not all silence.
size=$(stat -c %s "$PWD/audio.raw" 2>/dev/null || echo 0)
[ "$size" -gt 44100 ] || fail "the disk audio file holds only $size bytes"
if cmp -s -n "$size" "$PWD/audio.raw" /dev/zero; then fail "the disk audio file is silent"; fi

# After the intro (600 frames, about ten seconds): F3 selects song 3 and its
# now-playing line shows, nearest to the line of headless frames after F3.
# Keys during the intro do nothing, so F3 is sent again until the line shows.
# The window shows the frame four times enlarged.
song_references "$shot" "$work/songs" "$songs"
nearest=""
for _ in $(seq 40); do
  send_key "F$key"
  sleep 0.5
  import -window root "$work/main.png" || continue
  line_shape "$work/main.png" 1280x32+0+820 25% "$work/line-screen"
  nearest=$(nearest_song "$work/line-screen.png" "$work/songs")
  [ "$nearest" = "$key" ] && break
done
[ "$nearest" = "$key" ] || fail "after F$key the now-playing line is not song $key's (nearest: ${nearest:-none})"

status=0
for _ in $(seq 10); do # Escape again should a key get lost
  xdotool search --name "^$title\$" >/dev/null 2>&1 && send_key Escape
  for _ in $(seq 20); do kill -0 "$disk_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$disk_pid" 2>/dev/null || break
done
wait "$disk_pid" || status=$?
disk_pid=""
[ "$status" -eq 0 ] || fail "exit status $status after Escape: $(cat "$work/out.log")"
[ ! -e "$PWD/debug.log" ] || fail "debug.log was written: $(cat "$PWD/debug.log")"
echo "PASS: window '$title', intro picture, sound, F$key now-playing line, Escape with status 0"
