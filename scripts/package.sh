#!/usr/bin/env bash
# Builds the Debian packages: scripts/package.sh [OUTDIR]
#   zonatrak     the music disk and its tools, with desktop entry, icons,
#                AppStream metadata, manual pages and bash completions
#   libzelk1     the shared library libzelk.so.1
#   libzelk-dev  header, static library, pkg-config file, CMake package
#   python3-zelk the Python module zelk
#   gstreamer1.0-zelk  the GStreamer plugin zelk
#   zonatrak-video     zelk-video, the program behind zelk video
# from a build folder of their own, configured for /usr with Debian's build
# flags, installed per component (packaging/CMakeLists.txt).  Dependencies
# are worked out from the binaries (dpkg-shlibdeps); the version, the
# descriptions, the copyright and the changelog come from packaging/debian/.
# The packages land in OUTDIR (default build-deb/packages).
#   ZT_DEB_BUILD  the build folder (default build-deb)
#   ZT_RUNTIMES   a folder holding the Windows and web runtimes of zelk disk
#                 build (zonatrak.exe, zonatrak.html), as the Windows and web
#                 builds leave them in the runtimes/ of their host tools'
#                 build; without it they are built here, in DIR-windows and
#                 DIR-web beside the build folder
set -euo pipefail
out=${1:+$(realpath -m "$1")} # as given, from where the script was started
cd "$(dirname "$0")/.."
scripts/install-deps.sh package
umask 022
source=$PWD
build=${ZT_DEB_BUILD:-build-deb}
out=${out:-$source/$build/packages}
mkdir -p "$out"

# Debian's hardening flags, as its own packages are built.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1"; }
ZT_TARGETS="zt_shipped zt-webruntime" scripts/build.sh "$build" -DCMAKE_INSTALL_PREFIX=/usr -DZT_BENCH=OFF \
  -DCMAKE_C_FLAGS="$(flags CFLAGS) $(flags CPPFLAGS)" -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $(flags CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(flags LDFLAGS)"

# The runtimes zelk disk build makes Windows and web disks of, installed with
# the disk (packaging/CMakeLists.txt) from the build's runtimes/.
if [ -n "${ZT_RUNTIMES:-}" ]; then
  cp "$ZT_RUNTIMES/zonatrak.exe" "$ZT_RUNTIMES/zonatrak.html" "$build/runtimes/"
else
  ZT_TARGETS=zonatrak scripts/build.sh "$build-windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DZT_HOST_TOOLS="$source/$build"
  ZT_TARGETS=disk_runtime scripts/build.sh "$build-web" -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake \
    -DZT_HOST_TOOLS="$source/$build"
fi

# dpkg's tools read debian/control and debian/changelog from where they run.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$source/packaging/debian" "$work/debian"
cd "$work"

# stage PACKAGE COMPONENT: the component installed into a root of its own,
# stripped as Debian strips, with its documentation.
stage() {
  local package=$1 component=$2 root=$work/$1
  DESTDIR=$root cmake --install "$source/$build" --component "$component" >/dev/null
  find "$root" -type f | while read -r file; do
    case $(file -b "$file") in
      *ELF*executable*) strip --remove-section=.comment --remove-section=.note "$file" ;;
      *ELF*shared\ object*) strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file" ;;
      *ar\ archive*) strip --strip-debug --remove-section=.comment --remove-section=.note \
                       --enable-deterministic-archives "$file" ;;
    esac
  done
  if [ -d "$root/usr/share/man" ]; then find "$root/usr/share/man" -type f -exec gzip -9n {} +; fi
  local doc=$root/usr/share/doc/$package
  mkdir -p "$doc"
  cp debian/copyright "$doc/copyright"
  gzip -9n <debian/changelog >"$doc/changelog.gz"
  chmod 0644 "$doc/copyright" "$doc/changelog.gz"
  mkdir -p "$root/DEBIAN"
}

# finish PACKAGE: the control file (dependencies from the substitution
# variables), the checksums and the package itself.
finish() {
  local package=$1 root=$work/$1
  touch "$work/$package.substvars"
  dpkg-gencontrol -p"$package" -P"$root" -T"$work/$package.substvars" -f"$work/files"
  (cd "$root" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) \
    >"$root/DEBIAN/md5sums"
  chmod 0644 "$root/DEBIAN/md5sums"
  dpkg-deb --root-owner-group -Zxz --build "$root" "$out" >/dev/null
}

stage zonatrak disk
dpkg-shlibdeps -T"$work/zonatrak.substvars" "$work"/zonatrak/usr/bin/*
finish zonatrak

stage libzelk1 library
install -m 0644 debian/libzelk1.shlibs "$work/libzelk1/DEBIAN/shlibs"
install -m 0644 debian/libzelk1.triggers "$work/libzelk1/DEBIAN/triggers"
# The exported functions against debian/libzelk1.symbols: a function gone
# in a later version than the one that brought it fails the build; new
# ones are listed, to be added there with their version.
dpkg-gensymbols -plibzelk1 -P"$work/libzelk1" -v"$(dpkg-parsechangelog -S Version)" \
  -O"$work/libzelk1/DEBIAN/symbols"
chmod 0644 "$work/libzelk1/DEBIAN/symbols"
dpkg-shlibdeps -T"$work/libzelk1.substvars" "$work"/libzelk1/usr/lib/*/libzelk.so.*.*
finish libzelk1

stage libzelk-dev development
finish libzelk-dev

stage python3-zelk python
finish python3-zelk

# The plugin's dependency on libzelk1 comes from the package just staged.
stage gstreamer1.0-zelk gstreamer
dpkg-shlibdeps -T"$work/gstreamer1.0-zelk.substvars" -S"$work/libzelk1" \
  "$work"/gstreamer1.0-zelk/usr/lib/*/gstreamer-1.0/libgstzelk.so
finish gstreamer1.0-zelk

stage zonatrak-video video
dpkg-shlibdeps -T"$work/zonatrak-video.substvars" "$work"/zonatrak-video/usr/libexec/zonatrak/zelk-video
finish zonatrak-video

ls "$out"/*.deb
