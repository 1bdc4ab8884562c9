# Sourced by the end-to-end scripts: compares the now-playing line on a
# screenshot with the line of headless frames.  The line's letters take the
# colours of a cycling bar, and where the bar is black whole rows of the
# letters vanish, so only the letters' shape counts (background against the
# rest), and a song's reference is the union of its shapes over several
# phases of the bar.  A screen line belongs to a song when none of its letter
# pixels lie outside that song's reference.

# line_shape IMAGE CROP SCALE OUT: OUT.png holds the line cropped from IMAGE,
# scaled to the 320 x 8 of the frame, letters black on white.
line_shape() {
  convert "$1" -crop "$2" +repage -scale "$3" "$4.ppm"
  local background
  background=$(convert "$4.ppm" -format '%[pixel:p{319,7}]' info:) # below the last glyph: always background
  convert "$4.ppm" -fill white -opaque "$background" -fill black +opaque white "$4.png"
}

# line_reference OUT FRAME...: OUT.png holds the letters of any of the
# headless FRAMEs' lines.
line_reference() {
  local out=$1 i=0 frame shapes=()
  shift
  for frame in "$@"; do
    line_shape "$frame" 320x8+0+205 100% "$out-$i"
    shapes+=("$out-$i.png")
    i=$((i + 1))
  done
  convert "${shapes[@]}" -evaluate-sequence min "$out.png"
}

# letters_outside SHAPE REFERENCE: prints how many letter pixels of SHAPE
# lie where REFERENCE has none.
letters_outside() {
  convert "$1" "$2" -compose darken -composite "$1.both.png"
  local count
  count=$(compare -metric AE "$2" "$1.both.png" null: 2>&1 || true)
  echo "${count%% *}"
}

# song_references SHOT OUT [COUNT]: OUT/song-K.png, K = 1..COUNT (8 by
# default), holds the reference of song K's line, from headless frames after
# F1..FCOUNT (one key each 400 frames, frames from 100 after the key through
# a whole cycle of the bar).
song_references() {
  local shot=$1 out=$2 count=${3:-8} k p keys="" frames=""
  for k in $(seq "$count"); do
    keys+="${keys:+,}$((300 + 400 * k)):F$k"
    for p in 0 16 32 48 64 80 96 112; do frames+="${frames:+,}$((400 + 400 * k + p))"; done
  done
  mkdir -p "$out"
  "$shot" --frames "$frames" --keys "$keys" -o "$out/frames" >/dev/null
  for k in $(seq "$count"); do
    local song_frames=()
    for p in 0 16 32 48 64 80 96 112; do song_frames+=("$out/frames/frame-$((400 + 400 * k + p)).png"); done
    line_reference "$out/song-$k" "${song_frames[@]}"
  done
}

# nearest_song SHAPE OUT: prints the song whose reference (made by
# song_references into OUT) SHAPE clearly belongs to, or nothing.
nearest_song() {
  local k outside best=999999 second=999999 nearest=""
  for k in $(seq "$(find "$2" -maxdepth 1 -name 'song-[0-9].png' | wc -l)"); do
    outside=$(letters_outside "$1" "$2/song-$k.png")
    if [ "$outside" -lt "$best" ]; then second=$best; best=$outside; nearest=$k
    elif [ "$outside" -lt "$second" ]; then second=$outside; fi
  done
  # A blank line lies inside every reference: that is no song.
  [ $((4 * best)) -lt "$second" ] && echo "$nearest"
  return 0
}
