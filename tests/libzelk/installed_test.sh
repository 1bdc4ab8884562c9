#!/usr/bin/env bash
# libzelk as a user gets it: installed under a temporary prefix, the C example
# compiled as C99 through pkg-config and a CMake project through
# find_package(Zelk), both rendering the nine songs as zelk render does; the
# shared library exports the zelk_ functions only; the manual page is there.
#   installed_test.sh BUILD SOURCE ZELK SONGS [SANITIZER_FLAGS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/preamble.sh"
build=$1 source=$2 zelk=$3 songs=$4 sanitize=${5:-}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
pc=$(find "$work/prefix" -name zelk.pc)
[ -n "$pc" ] || fail "no zelk.pc installed"
export PKG_CONFIG_PATH=$(dirname "$pc")
libdir=$(pkg-config --variable=libdir zelk)
cflags=$(pkg-config --cflags zelk | xargs)
[ "$cflags" = "-I$work/prefix/include" ] || fail "zelk.pc gives '$cflags', not -I$work/prefix/include"
[ -f "$libdir/libzelk.a" ] || fail "no libzelk.a in $libdir"
[ -f "$work/prefix/share/man/man3/libzelk.3" ] || fail "no manual page libzelk(3) installed"

# shellcheck disable=SC2046,SC2086
cc -std=c99 -Wall -Wextra -Werror -pedantic $sanitize "$source/examples/render_raw.c" \
  $(pkg-config --cflags --libs zelk) -Wl,-rpath,"$libdir" -o "$work/render_raw"
readelf -d "$work/render_raw" | grep -q 'NEEDED.*libzelk.so.1' || fail "render_raw does not use libzelk.so.1"

others=$(nm -D --defined-only "$libdir/libzelk.so" | awk '$3 !~ /^ZELK_1(\.[0-9]+)?$/ && $3 !~ /^zelk_/ {print $3}')
[ -z "$others" ] || fail "libzelk.so exports more than zelk_: $others"
static_others=$(nm --defined-only -g "$libdir/libzelk.a" | awk 'NF == 3 && $2 ~ /^[TDB]$/ && $3 !~ /^zelk_/ {print $3}')
[ -z "$static_others" ] || fail "libzelk.a shows more than zelk_: $static_others"

# The header compiles as C++ as well.
echo '#include <zelk/zelk.h>
int main() { return zelk_version() ? 0 : 1; }' >"$work/header.cpp"
# shellcheck disable=SC2046
c++ -std=c++11 -Wall -Wextra -Werror $(pkg-config --cflags zelk) -fsyntax-only "$work/header.cpp"

# A CMake project that links the static library.
mkdir -p "$work/project"
cat >"$work/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(UsesZelk C)
find_package(Zelk 1 REQUIRED)
add_executable(render_static "$source/examples/render_raw.c")
target_link_libraries(render_static PRIVATE Zelk::zelk_static)
CMAKE
cmake -S "$work/project" -B "$work/project/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build "$work/project/build" >/dev/null
readelf -d "$work/project/build/render_static" | grep -q 'libzelk' && fail "render_static is not static"

for k in 0 1 2 3 4 5 6 7 8; do
  song="$songs/$k.zlk"
  "$zelk" render "$song" -o "$work/$k.wav"
  tail -c +45 "$work/$k.wav" >"$work/$k.expected"
  "$work/render_raw" "$song" >"$work/$k.raw"
  cmp -s "$work/$k.raw" "$work/$k.expected" || fail "song $k: render_raw differs from zelk render"
  "$work/project/build/render_static" "$song" >"$work/$k.static"
  cmp -s "$work/$k.static" "$work/$k.expected" || fail "song $k: the static library differs from zelk render"
done
echo "installed libzelk: 9 songs identical through the shared and the static library"
