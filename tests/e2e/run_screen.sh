#!/usr/bin/env bash
# Where the music disk's picture lies on real X servers of several sizes,
# without a window manager and with openbox: full screen, the picture whole
# and centred at the largest whole factor; Alt+Enter gives a window of the
# factor that fits the desktop comfortably, a resized window keeps the
# picture centred, and Alt+Enter again returns to full screen.
#   run_screen.sh ZONATRAK ZONATRAK_SHOT
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/line_shape.sh"
zonatrak=$1
shot=$2
work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
disk_pid=""
cleanup() {
  [ -n "$disk_pid" ] && kill "$disk_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "FAIL: a command failed at line $LINENO" >&2' ERR
context=""
fail() {
  echo "FAIL: $context: $*" >&2
  [ -s "$work/out.log" ] && sed 's/^/  zonatrak: /' "$work/out.log" >&2
  exit 1
}
command -v openbox >/dev/null || fail "openbox is missing (scripts/install-deps.sh test installs it)"

# Screen size, the full-screen picture, the window Alt+Enter opens.  Any
# window of 1000 x 700 shows the picture twice enlarged at (180, 110).
screens=(
  "1920x1080 1280x960+320+60 1280x960"
  "1280x1024 1280x960+0+32 960x720"
)
resized=640x480+180+110

# The top line of the main screen's menu (F1 and F5): its letters' shape
# stays while their colours cycle.
"$shot" --frames 700 -o "$work/reference" >/dev/null
line_shape "$work/reference/frame-700.png" 320x8+0+0 100% "$work/menu-line"
menu_line=$(identify -format '%#' "$work/menu-line.png")

window_id() {
  xdotool search --name '^Zonatrak #4$' 2>/dev/null | tail -n 1 || true
}

# The window's inside on screen: WIDTHxHEIGHT+X+Y.
window_area() {
  local id
  id=$(window_id)
  [ -n "$id" ] || return 0
  xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { if (w) printf "%dx%d+%d+%d\n", w, h, x, y }'
}

# The box of the picture (every pixel of which is lit: black is no colour of
# the disk's) within AREA of a fresh screenshot, relative to AREA.
picture_box() {
  import -window root "$work/screen.ppm" 2>/dev/null || return 0
  convert "$work/screen.ppm" -crop "$1" +repage -fill white +opaque black -bordercolor black -border 1 \
    -format '%@' info: 2>/dev/null | awk -F'[x+]' '$1 > 0 { printf "%dx%d+%d+%d\n", $1, $2, $3 - 1, $4 - 1 }'
}

# Waits up to about ten seconds for the picture to lie at BOX within AREA.
expect_box() {
  local area=$1 box=$2 seen=""
  for _ in $(seq 40); do
    seen=$(picture_box "$area")
    [ "$seen" = "$box" ] && return 0
    sleep 0.25
  done
  fail "the picture lies at ${seen:-nowhere} within $area, not at $box"
}

# Waits for the window's inside to be SIZE, up to three seconds; true when it is.
wait_window_size() {
  for _ in $(seq 12); do
    [ "$(window_area | cut -d+ -f1)" = "$1" ] && return 0
    sleep 0.25
  done
  return 1
}

# Alt+Enter, until the window's inside is SIZE: a key lost on the way is sent
# again, one that arrived never twice.
switch_to() {
  local size=$1 id
  for _ in 1 2 3; do
    id=$(window_id)
    [ -n "$id" ] || fail "no window titled 'Zonatrak #4'"
    xdotool windowfocus --sync "$id" key alt+Return 2>/dev/null || true
    wait_window_size "$size" && return 0
  done
  fail "after Alt+Enter the window is $(window_area), not of size $size"
}

start_disk() {
  mkdir -p "$work/run"
  cd "$work/run"
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    "$zonatrak" >"$work/out.log" 2>&1 &
  disk_pid=$!
  for _ in $(seq 100); do
    [ -n "$(window_id)" ] && return 0
    kill -0 "$disk_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "no window titled 'Zonatrak #4' appeared"
}

stop_disk() {
  local status=0 id
  for _ in $(seq 10); do # Escape again should a key get lost
    id=$(window_id)
    [ -n "$id" ] && xdotool windowfocus --sync "$id" key Escape 2>/dev/null
    for _ in $(seq 20); do kill -0 "$disk_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$disk_pid" 2>/dev/null || break
  done
  wait "$disk_pid" || status=$?
  disk_pid=""
  [ "$status" -eq 0 ] || fail "exit status $status after Escape"
  [ ! -e "$work/run/debug.log" ] || fail "debug.log was written: $(cat "$work/run/debug.log")"
}

start_openbox() {
  XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  fail "openbox did not start: $(cat "$work/openbox.log")"
}

# The whole run at one screen size, under the window manager named.
check_screen() {
  local size=$1 full=$2 window=$3 wm=$4 seen=""
  local screen="$size+0+0" factor=$((${full%%x*} / 320)) top_line
  top_line="$((320 * factor))x$((8 * factor))+$(cut -d+ -f2- <<<"$full")" # frame rows 0 to 7
  context="$size, $wm"
  start_disk

  # Full screen: the picture in its place and size; without a window
  # manager, once the main screen shows, its menu's top line on top.
  expect_box "$screen" "$full"
  if [ "$wm" = none ]; then
    for _ in $(seq 120); do
      if import -window root "$work/screen.ppm" 2>/dev/null; then
        line_shape "$work/screen.ppm" "$top_line" '320x8!' "$work/top-line"
        seen=$(identify -format '%#' "$work/top-line.png")
        [ "$seen" = "$menu_line" ] && break
      fi
      sleep 0.25
    done
    [ "$seen" = "$menu_line" ] || fail "the menu's top line never showed at $top_line"
    expect_box "$screen" "$full"
  fi

  # A window, filled by the picture; resized, the picture centred in it.
  switch_to "$window"
  expect_box "$(window_area)" "$window+0+0"
  xdotool windowsize --sync "$(window_id)" 1000 700 2>/dev/null || true
  wait_window_size 1000x700 || fail "the window is $(window_area) after a resize to 1000x700"
  expect_box "$(window_area)" "$resized"

  # Full screen again.
  switch_to "$size"
  expect_box "$screen" "$full"
  stop_disk
  echo "ok: $context: full screen at $full, window $window, resized 1000x700 with the picture at $resized"
}

for entry in "${screens[@]}"; do
  read -r size full window <<<"$entry"
  rm -f "$work/display"
  start_xvfb "$size"
  check_screen "$size" "$full" "$window" none
  start_openbox
  check_screen "$size" "$full" "$window" openbox
  kill "$wm_pid" "$xvfb_pid"
  wait "$wm_pid" "$xvfb_pid" 2>/dev/null || true
  wm_pid=""
  xvfb_pid=""
done
echo "PASS: the picture whole and centred on every screen, in full screen and in a window"
