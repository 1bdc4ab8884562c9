# Sourced by the end-to-end scripts of made disks: a disk of two songs of our
# own making (the example song under two names) with texts of their own,
# built by zelk disk build, and a zonatrak-shot that draws its frames.
# Needs $work and fail.
#   made_disk ZELK ZONATRAK_SHOT EXAMPLE_SOURCE PLATFORM
# writes $work/out/two-tunes (linux), two-tunes.exe (windows) or
# two-tunes.html (web) and $work/shot, and sets made to the disk's file.
made_disk() {
  local zelk=$1 shot=$2 example=$3 platform=$4 suffix=""
  mkdir -p "$work/two"
  sed 's/^song "Example"/song "First light"/' "$example" >"$work/two/a.zsrc"
  sed 's/^song "Example"/song "Second wind"/; s/^restart 0/restart 1/' "$example" >"$work/two/b.zsrc"
  cat >"$work/two/disk.txt" <<DISK
disk "Two Tunes"
song "a.zsrc"
  credit "by me"
song "b.zsrc"
  credit "by you"
scroller "Two songs of our own making."
DISK
  "$zelk" disk build "$work/two/disk.txt" -o "$work/out" --only "$platform" >"$work/build.log" 2>&1 ||
    fail "zelk disk build failed: $(cat "$work/build.log")"
  case $platform in windows) suffix=.exe ;; web) suffix=.html ;; esac
  made=$work/out/two-tunes$suffix
  printf '#!/bin/sh\nexec "%s" --disk "%s" "$@"\n' "$shot" "$made" >"$work/shot"
  chmod +x "$work/shot"
}
