#!/usr/bin/env bash
# The music disk installed with cmake --install into a fresh prefix: every
# file in its place, the installed zonatrak-shot, run in an empty folder far
# from the source tree, draws the same frames as the build tree's, and the
# installed zelk makes a Linux disk with the installed runtime.
#   installed_disk_test.sh BUILD BUILD_ZONATRAK_SHOT
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/preamble.sh"
build=$1 built_shot=$2

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
  bin/zonatrak bin/zelk bin/ilbm bin/zonatrak-shot
  share/applications/org.zonatrak.Zonatrak.desktop
  share/metainfo/org.zonatrak.Zonatrak.metainfo.xml
  share/applications/org.zonatrak.ZelkPlay.desktop share/mime/packages/zelk.xml
  share/man/man6/zonatrak.6 share/man/man1/zelk.1 share/man/man1/ilbm.1 share/man/man1/zonatrak-shot.1
  share/bash-completion/completions/zelk share/bash-completion/completions/ilbm
  share/bash-completion/completions/zonatrak-shot
  include/zelk/zelk.h
)
for size in 16 22 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/zonatrak.png"); done
for file in "${expected[@]}"; do [ -f "$prefix/$file" ] || fail "cmake --install did not install $file"; done
for program in zonatrak zelk ilbm zonatrak-shot; do [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"; done
[ -n "$(find "$prefix" -name zelk.pc)" ] || fail "no zelk.pc installed"
[ -n "$(find "$prefix" -name 'libzelk.so.1')" ] || fail "no libzelk.so.1 installed"

# The intro, the main screen and a song chosen by key, drawn by both.
frames=0,300,600,1000
keys=700:F3
mkdir "$work/empty"
(cd "$work/empty" && "$prefix/bin/zonatrak-shot" --frames $frames --keys $keys -o "$work/installed" 2>"$work/installed.err") ||
  fail "the installed zonatrak-shot failed: $(cat "$work/installed.err")"
[ ! -s "$work/installed.err" ] || fail "the installed zonatrak-shot warned: $(cat "$work/installed.err")"
[ -z "$(ls -A "$work/empty")" ] || fail "the installed zonatrak-shot left files in its working folder"
"$built_shot" --frames $frames --keys $keys -o "$work/built"
for frame in ${frames//,/ }; do
  cmp -s "$work/installed/frame-$frame.png" "$work/built/frame-$frame.png" ||
    fail "frame $frame of the installed zonatrak-shot differs from the build tree's"
done
[ -x "$prefix/lib/zonatrak/zonatrak" ] || fail "no runtime lib/zonatrak/zonatrak installed"
(cd "$work/empty" && "$prefix/bin/zelk" disk init mine >/dev/null &&
  "$prefix/bin/zelk" disk build mine/disk.txt -o made --only linux >/dev/null &&
  "$prefix/bin/zonatrak-shot" --disk made/zonatrak-4 --frames $frames --keys $keys -o "$work/made") ||
  fail "the installed zelk made no disk"
for frame in ${frames//,/ }; do
  cmp -s "$work/made/frame-$frame.png" "$work/built/frame-$frame.png" || fail "frame $frame of the installed zelk's disk differs"
done
echo "installed under a prefix: every file in place; frames $frames identical to the build tree's, of our disk and of the disk the installed zelk made of it"
