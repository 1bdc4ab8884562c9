#!/usr/bin/env bash
# The Windows music disk under Wine in a real X server: it starts full
# screen, plays sound (into a file through ALSA's file plugin), shows the
# intro, reaches the main screen, switches songs with F1..F8 and ends on
# Escape with status 0 and no debug.log.
#   run_disk_wine.sh ZONATRAK_EXE ZONATRAK_SHOT
# Wine's settings come from the environment (WINEPREFIX, WINEDEBUG);
# ZT_WINE_SCREENSHOT=FILE keeps the last main-screen screenshot.  For a made
# disk: ZT_DISK_TITLE its window's title (default Zonatrak #4) and
# ZT_DISK_SONGS its menu songs (default 8); ZONATRAK_SHOT draws its frames.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/preamble.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/line_shape.sh"
zonatrak=$(realpath "$1")
shot=$(realpath "$2")
title=${ZT_DISK_TITLE:-Zonatrak #4}
songs=${ZT_DISK_SONGS:-8}
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
end_on_exit disk_pid xvfb_pid
fail_log "$work/debug.log" debug.log
trap 'echo "FAIL: a command failed at line $LINENO" >&2' ERR

# Xvfb offers one display mode, its screen size.  At the disk's own 320 x 240
# Wine's switch to 320 x 240 x 8 succeeds (the 8-bit palette emulated); on a
# larger screen the switch is refused and the disk reports it.
start_xvfb 320x240

# No sound card here: ALSA's default device writes what Wine plays to a file.
mkdir "$work/home"
cat >"$work/home/.asoundrc" <<ALSA
pcm.!default {
  type file
  slave.pcm "null"
  file "$work/audio.raw"
  format "raw"
}
ALSA

cd "$work"
# Wine's desktop belongs to the X server it first met: a desktop left from
# programs run without one (the unit tests) cannot make this window.  The
# disk starts once that Wine has ended.
wineserver -w 2>/dev/null || true
HOME="$work/home" wine "$zonatrak" >"$work/out.log" 2>&1 &
disk_pid=$!

window=""
for _ in $(seq 300); do
  window=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled '$title' appeared"
send_key() { xdotool windowfocus --sync "$window" key "$1"; }

# A report box would stop the disk: none may appear.
sleep 3
if xdotool search --name '^Error$' >/dev/null 2>&1; then fail "a report box appeared"; fi

# During the intro: the picture is on screen, full screen at 320 x 240.
import -window root "$work/intro.png"
colours=$(convert "$work/intro.png" -format %k info:)
[ "$colours" -ge 8 ] || fail "the intro screenshot has only $colours colours"
geometry=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$geometry" = 320x240 ] || fail "the window is $geometry, not the full 320 x 240 screen"

# The sound went to the device: samples that are not all silence.
size=$(stat -c %s "$work/audio.raw" 2>/dev/null || echo 0)
[ "$size" -gt 44100 ] || fail "the audio file holds only $size bytes"
if cmp -s -n "$size" "$work/audio.raw" /dev/zero; then fail "the audio file is silent"; fi

# After the intro each of F1..F8 shows its song's now-playing line, nearest
# to the line of headless frames after the same key.  Keys during the intro
# do nothing, so the first key is sent again until its line shows.
song_references "$shot" "$work/songs" "$songs"
nearest="" # the song whose line the screen shows, if clearly one
read_line() {
  nearest=""
  import -window root "$work/main.png" || return 0
  line_shape "$work/main.png" 320x8+0+205 100% "$work/line-screen"
  nearest=$(nearest_song "$work/line-screen.png" "$work/songs")
}
# The intro's 600 frames take ten seconds at 60 Hz, longer on a busy machine.
started=$SECONDS
for k in $(seq "$songs"); do
  tries=20
  [ "$k" = 1 ] && tries=240
  for try in $(seq "$tries"); do
    [ $(((try - 1) % 6)) = 0 ] && send_key "F$k"
    sleep 0.5
    read_line
    [ "$nearest" = "$k" ] && break
  done
  [ "$nearest" = "$k" ] || fail "after F$k the now-playing line is not song $k's (nearest: ${nearest:-none})"
  [ "$k" = 1 ] && main_after=$((SECONDS - started))
done

# Kept for a look at the presentation when asked for.
[ -n "${ZT_WINE_SCREENSHOT:-}" ] && cp "$work/main.png" "$ZT_WINE_SCREENSHOT"

send_key Escape
status=0
for _ in $(seq 100); do kill -0 "$disk_pid" 2>/dev/null || break; sleep 0.1; done
wait "$disk_pid" || status=$?
disk_pid=""
[ "$status" -eq 0 ] || fail "exit status $status after Escape"
[ ! -e "$work/debug.log" ] || fail "debug.log was written"
echo "PASS: full-screen window '$title', intro picture, sound, main screen after ${main_after}s, F1..F$songs now-playing lines, Escape with status 0"
