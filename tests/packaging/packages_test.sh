#!/usr/bin/env bash
# The Debian packages as a user gets them: lintian finds no errors (its
# warnings are shown), and unpacked into a throwaway root they work from
# there: each tool's --help and a short render, the music disk's window in
# Xvfb, the C example built against the development files through
# pkg-config, the Python module and the GStreamer plugin play what zelk
# renders, zelk video makes a video through zonatrak-video, and the desktop
# entries, file types, AppStream metadata, manual
# pages, icons and completions check out.
#   packages_test.sh DEBDIR BUILD   (BUILD: the folder the packages came from)
set -euo pipefail
debs=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$source/tests/support/preamble.sh"
source "$source/tests/support/xvfb.sh"
end_on_exit disk_pid xvfb_pid
pass() { echo "ok: $*"; }

packages=(zonatrak libzelk1 libzelk-dev python3-zelk gstreamer1.0-zelk zonatrak-video)
for package in "${packages[@]}"; do
  ls "$debs/${package}"_*.deb >/dev/null 2>&1 || fail "no package $package in $debs"
done

# lintian: errors fail, warnings and notes are shown.
lintian_status=0
lintian --fail-on error "$debs"/*.deb >"$work/lintian.txt" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.txt" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors (status $lintian_status)"
pass "lintian: $(grep -c '^E:' "$work/lintian.txt" || true) errors, $(grep -c '^W:' "$work/lintian.txt" || true) warnings"

# Dependencies were worked out from the binaries.
depends=$(dpkg-deb -f "$debs"/zonatrak_*.deb Depends)
for library in libc6 libstdc++6 libsdl2 libsndfile1 libpng16; do
  grep -q "$library" <<<"$depends" || fail "zonatrak does not depend on $library: $depends"
done
dpkg-deb -f "$debs"/libzelk-dev_*.deb Depends | grep -q 'libzelk1 (= ' || fail "libzelk-dev does not depend on libzelk1"
dpkg-deb -f "$debs"/python3-zelk_*.deb Depends | grep -q 'libzelk1 (>= ' || fail "python3-zelk does not depend on libzelk1"
gst_depends=$(dpkg-deb -f "$debs"/gstreamer1.0-zelk_*.deb Depends)
for library in libzelk1 libgstreamer1.0-0 libgstreamer-plugins-bad1.0-0; do
  grep -q "$library" <<<"$gst_depends" || fail "gstreamer1.0-zelk does not depend on $library: $gst_depends"
done
video_depends=$(dpkg-deb -f "$debs"/zonatrak-video_*.deb Depends)
for library in 'zonatrak (= ' libgstreamer1.0-0 libgstreamer-plugins-base1.0-0 libopenh264-7 gstreamer1.0-plugins-good; do
  grep -qF "$library" <<<"$video_depends" || fail "zonatrak-video does not depend on $library: $video_depends"
done
dpkg-deb -f "$debs"/zonatrak-video_*.deb Recommends | grep -q gstreamer1.0-libav ||
  fail "zonatrak-video does not recommend gstreamer1.0-libav, which brings its AAC encoder"
for package in "${packages[@]}"; do
  dpkg-deb -c "$debs/${package}"_*.deb >"$work/contents.txt"
  for file in copyright changelog.gz; do
    grep -q "usr/share/doc/$package/$file" "$work/contents.txt" || fail "$package has no $file"
  done
done
pass "dependencies: $depends"

root=$work/root
for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$root"; done
bin=$root/usr/bin
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
export LD_LIBRARY_PATH=$root/usr/lib/$multiarch

# Every tool: --help, then a short piece of work.
for tool in zelk ilbm zonatrak-shot; do
  "$bin/$tool" --help >"$work/help.txt" || fail "$tool --help failed"
  grep -q usage "$work/help.txt" || fail "$tool --help shows no usage"
done
cd "$work"
"$bin/zelk" compile "$source/assets/songs/example.zsrc" -o example.zlk
"$bin/zelk" render example.zlk -o example.wav --seconds 2
[ "$(stat -c %s example.wav)" -gt 100000 ] || fail "zelk render wrote too little"
"$bin/ilbm" topng "$build/assets/pictures/ORVAK.IFF" logo.png
"$bin/zonatrak-shot" --frames 1000 -o shots
for picture in logo.png shots/frame-1000.png; do
  [ "$(head -c 8 "$picture" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "$picture is not a PNG"
done
pass "zelk, ilbm, zonatrak-shot: --help, a render, a picture, a frame"

# zelk video runs zelk-video from where the package puts it, relative to
# itself; a second of song becomes a WebM file GStreamer reads.
[ -x "$root/usr/libexec/zonatrak/zelk-video" ] || fail "zonatrak-video has no /usr/libexec/zonatrak/zelk-video"
"$bin/zelk" video example.zlk -o example.webm --seconds 1 --size 320x240 >video.txt 2>&1 ||
  fail "zelk video failed: $(cat video.txt)"
discovered=$(gst-discoverer-1.0 example.webm)
grep -q VP9 <<<"$discovered" || fail "zelk video wrote no VP9: $discovered"
pass "zonatrak-video: zelk video made a WebM file"
# zelk disk build offline with the packaged runtimes: our disk written out
# and made for the three platforms; each output draws as ours.
for runtime in zonatrak zonatrak.exe zonatrak.html; do
  [ -e "$root/usr/lib/zonatrak/$runtime" ] || fail "the zonatrak package has no runtime $runtime in /usr/lib/zonatrak"
done
"$bin/zelk" disk init mine >/dev/null
"$bin/zelk" disk build mine/disk.txt -o made >made.txt || fail "zelk disk build failed with the packaged runtimes"
[ "$(cat made.txt)" = "$(printf 'made/zonatrak-4\nmade/zonatrak-4.exe\nmade/zonatrak-4.html')" ] ||
  fail "zelk disk build wrote $(cat made.txt)"
for disk in made/zonatrak-4 made/zonatrak-4.exe made/zonatrak-4.html; do
  "$bin/zonatrak-shot" --disk "$disk" --frames 1000 -o made-shots
  cmp -s made-shots/frame-1000.png shots/frame-1000.png || fail "$disk draws otherwise than our disk"
done
pass "zelk disk: our disk made for Linux, Windows and the web from the packaged runtimes, drawn as ours"

# The music disk opens its window in Xvfb and ends on Escape with status 0.
start_xvfb 640x480
mkdir disk && cd disk
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$bin/zonatrak" >"$work/disk.log" 2>&1 &
disk_pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name '^Zonatrak #4$' 2>/dev/null | tail -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$disk_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || fail "the packaged zonatrak showed no window: $(cat "$work/disk.log")"
for _ in $(seq 10); do # again should a key get lost
  window=$(xdotool search --name '^Zonatrak #4$' 2>/dev/null | tail -n 1 || true)
  [ -n "$window" ] && xdotool windowfocus --sync "$window" key Escape 2>/dev/null || true
  for _ in $(seq 20); do kill -0 "$disk_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$disk_pid" 2>/dev/null || break
done
status=0
wait "$disk_pid" || status=$?
disk_pid=""
[ "$status" -eq 0 ] || fail "the packaged zonatrak ended with status $status: $(cat "$work/disk.log")"
[ ! -e debug.log ] || fail "the packaged zonatrak reported a failure: $(cat debug.log)"
cd "$work"
pass "zonatrak: window in Xvfb, Escape, status 0, no failure report"

# The C example against the unpacked development files, through pkg-config:
# it uses the shared library and renders what zelk renders.
# zelk.pc names /usr, where the package installs: moved into the root here.
export PKG_CONFIG_PATH=$root/usr/lib/$multiarch/pkgconfig
pkg-config() { command pkg-config --define-variable=prefix="$root/usr" "$@"; }
cflags=$(pkg-config --cflags zelk | xargs)
[ "$cflags" = "-I$root/usr/include" ] || fail "zelk.pc gives '$cflags', not -I$root/usr/include"
[ "$(pkg-config --variable=libdir zelk)" -ef "$root/usr/lib/$multiarch" ] || fail "zelk.pc does not point into the root"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror "$source/examples/render_raw.c" $(pkg-config --cflags --libs zelk) -o render_raw
readelf -d render_raw | grep -q 'NEEDED.*libzelk.so.1' || fail "render_raw does not use libzelk.so.1"
./render_raw example.zlk >example.raw
"$bin/zelk" render example.zlk -o whole.wav
tail -c +45 whole.wav | cmp -s - example.raw || fail "render_raw differs from zelk render"
pass "libzelk-dev: render_raw built through pkg-config, same samples as zelk render"

# The Python module where Debian's Python looks, and the plugin where
# GStreamer looks: both give zelk render's samples.
dist_packages=$root/usr/lib/python3/dist-packages
[ -f "$dist_packages/zelk.py" ] || fail "python3-zelk has no zelk.py in /usr/lib/python3/dist-packages"
/usr/bin/python3 -c 'import sys; assert "/usr/lib/python3/dist-packages" in sys.path' ||
  fail "Debian's Python does not look in /usr/lib/python3/dist-packages"
PYTHONPATH=$dist_packages /usr/bin/python3 -c 'import sys, zelk
sys.stdout.buffer.write(zelk.Song.from_file("example.zlk").render().tobytes())' >python.raw
tail -c +45 whole.wav | cmp -s - python.raw || fail "the packaged Python module renders otherwise than zelk render"
plugins=$root/usr/lib/$multiarch/gstreamer-1.0
[ -f "$plugins/libgstzelk.so" ] || fail "gstreamer1.0-zelk has no libgstzelk.so in $plugins"
cp example.zlk no-extension
GST_PLUGIN_PATH=$plugins GST_REGISTRY=$work/registry.bin gst-launch-1.0 -q filesrc location=no-extension ! decodebin ! \
  audio/x-raw,format=S16LE,rate=44100,channels=1 ! filesink location=gst.raw || fail "the packaged plugin does not play"
tail -c +45 whole.wav | cmp -s - gst.raw || fail "the packaged plugin plays otherwise than zelk render"
pass "python3-zelk and gstreamer1.0-zelk: the same samples as zelk render"

# Desktop entries, file types, AppStream metadata, manual pages.
desktop-file-validate "$root"/usr/share/applications/*.desktop >desktop.txt 2>&1 || true
[ ! -s desktop.txt ] || fail "desktop-file-validate: $(cat desktop.txt)"
mkdir -p data/mime/packages
cp "$root"/usr/share/mime/packages/zelk.xml data/mime/packages/
XDG_DATA_HOME=$work/data update-mime-database data/mime 2>mime.txt || fail "update-mime-database: $(cat mime.txt)"
[ ! -s mime.txt ] || fail "update-mime-database warns: $(cat mime.txt)"
grep -q 'audio/x-zelk' data/mime/globs2 || fail "the packaged file types give no audio/x-zelk glob"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >appstream.txt 2>&1 ||
  fail "appstreamcli validate: $(cat appstream.txt)"
grep -qE '^(W|E):' appstream.txt && fail "appstreamcli validate warns: $(cat appstream.txt)"
for page in man6/zonatrak.6 man1/zelk.1 man1/ilbm.1 man1/zonatrak-shot.1 man3/libzelk.3; do
  zcat "$root/usr/share/man/$page.gz" >page
  groff -ww -man -z page 2>groff.txt || fail "groff fails on $page: $(cat groff.txt)"
  [ ! -s groff.txt ] || fail "groff warns on $page: $(cat groff.txt)"
done
pass "desktop entries, file types, AppStream metadata, five manual pages: clean"

# Icons: a PNG of each size where the theme looks for it.
for size in 16 22 24 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/zonatrak.png
  [ -f "$icon" ] || fail "no $size-pixel icon"
  read -r width height < <(od -An -j16 -N8 -tu1 "$icon" | awk '{print $3 * 256 + $4, $7 * 256 + $8}')
  [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] || fail "the ${size}x$size icon is ${width}x$height"
  grep -q tRNS "$icon" || fail "the ${size}x$size icon has no transparent colour"
done
pass "icons: 8 sizes with transparent corners"

# Completions: zelk completes its commands, zelk render its formats.
complete_line() { # COMPLETION_FILE FUNCTION WORDS... (the last one being typed)
  local file=$1 function=$2
  shift 2
  bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"; function=$2; shift 2
           COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
           "$function"; echo "${COMPREPLY[*]}"' _ "$file" "$function" "$@"
}
completions=$root/usr/share/bash-completion/completions
[[ " $(complete_line "$completions/zelk" _zelk zelk '') " == *" render "* ]] || fail "zelk does not complete render"
[[ " $(complete_line "$completions/zelk" _zelk zelk render x.zlk --format '') " == *" flac "* ]] ||
  fail "zelk render --format does not complete flac"
[[ " $(complete_line "$completions/ilbm" _ilbm ilbm '') " == *" topng "* ]] || fail "ilbm does not complete topng"
[[ " $(complete_line "$completions/zonatrak-shot" _zonatrak_shot zonatrak-shot --f) " == *" --frames "* ]] ||
  fail "zonatrak-shot does not complete --frames"
pass "bash completions of zelk, ilbm and zonatrak-shot"
echo "Debian packages: all checks passed"
