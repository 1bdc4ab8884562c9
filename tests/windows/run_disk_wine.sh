#!/usr/bin/env bash
# The Windows music disk under Wine in a real X server: it starts full
# screen, plays sound (into a file through ALSA's file plugin), shows the
# intro, reaches the main screen, switches songs with F1..F8 and ends on
# Escape with status 0 and no debug.log.
#   run_disk_wine.sh ZONATRAK_EXE ZONATRAK_SHOT
# Wine's settings come from the environment (WINEPREFIX, WINEDEBUG);
# ZT_WINE_SCREENSHOT=FILE keeps the last main-screen screenshot.
set -euo pipefail
zonatrak=$(realpath "$1")
shot=$(realpath "$2")
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
work=$(mktemp -d)
xvfb_pid=""
disk_pid=""
cleanup() {
  [ -n "$disk_pid" ] && kill "$disk_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "FAIL: a command failed at line $LINENO" >&2' ERR
fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/debug.log" ] && sed 's/^/  debug.log: /' "$work/debug.log" >&2
  exit 1
}

# Xvfb offers one display mode, its screen size.  At the disk's own 320 x 240
# Wine's switch to 320 x 240 x 8 succeeds (the 8-bit palette emulated); on a
# larger screen the switch is refused and the disk reports it.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 320x240x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"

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
HOME="$work/home" wine "$zonatrak" >"$work/out.log" 2>&1 &
disk_pid=$!

window=""
for _ in $(seq 300); do
  window=$(xdotool search --name '^Zonatrak #4$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled 'Zonatrak #4' appeared"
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

# After the intro each of F1..F8 shows its song's now-playing line, as the
# headless frame after the same key does.  Keys during the intro do nothing,
# so the first key is sent again until its line shows.  Colours scroll
# through the line, so only its shape is compared: background against the rest.
keys=""
frames=""
for k in 1 2 3 4 5 6 7 8; do
  keys+="${keys:+,}$((700 + 10 * k - 5)):F$k"
  frames+="${frames:+,}$((700 + 10 * k))"
done
"$shot" --frames "$frames" --keys "$keys" -o "$work/shot" >/dev/null
shape() { # IMAGE OUT
  convert "$1" -crop 320x8+0+205 +repage "$2.ppm"
  local background
  background=$(convert "$2.ppm" -format '%[pixel:p{319,7}]' info:) # below the last glyph: always background
  convert "$2.ppm" -fill white -opaque "$background" -fill black +opaque white "$2.png"
}
line_matches() { # KEY-NUMBER
  shape "$work/shot/frame-$((700 + 10 * $1)).png" "$work/line-shot"
  import -window root "$work/main.png" || return 1
  shape "$work/main.png" "$work/line-screen"
  difference=$(compare -metric AE "$work/line-screen.png" "$work/line-shot.png" null: 2>&1 || true)
  [ "${difference%% *}" = 0 ]
}
for k in 1 2 3 4 5 6 7 8; do
  matched=""
  for _ in $(seq 60); do
    send_key "F$k"
    sleep 0.5
    if line_matches "$k"; then matched=yes; break; fi
  done
  [ -n "$matched" ] || fail "the now-playing line never matched the headless frame after F$k ($difference pixels differ)"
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
echo "PASS: full-screen window, intro picture, sound, F1..F8 now-playing lines, Escape with status 0"
