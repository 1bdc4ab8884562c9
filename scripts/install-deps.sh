#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: scripts/install-deps.sh [build|web|package|test|soak]
set -euo pipefail

mode=${1:-build}
packages=(cmake make g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev libsndfile1-dev libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev)
# The web edition: clang for WebAssembly with the C and C++ libraries of
# wasm32-wasi, and Node.js to serve the site.
web_packages=(clang-14 lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32 nodejs)
# The music disk in an X server of its own, driven by keys (the end-to-end
# tests, scripts/soak.sh).
x_packages=(xvfb xdotool x11-utils)
if [ "$mode" = soak ]; then
  packages+=("${x_packages[@]}")
fi
if [ "$mode" = web ]; then
  packages+=("${web_packages[@]}")
fi
if [ "$mode" = package ] || [ "$mode" = test ]; then
  # The Debian packages (scripts/package.sh): dependencies worked out from
  # the binaries, control files, stripping.
  packages+=(dpkg-dev file binutils)
fi
if [ "$mode" = package ]; then
  # The Windows and web runtimes of zelk disk build, cross-built for the
  # package when no others are given (scripts/package.sh).
  packages+=(g++-mingw-w64-x86-64-posix googletest "${web_packages[@]}")
fi
if [ "$mode" = package ] || [ "$mode" = test ]; then
  # The GStreamer plugin, built for its package and its tests; zelk video's
  # program, which writes its files through GStreamer and encodes H.264
  # with OpenH264.
  packages+=(libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev libopenh264-dev)
fi
if [ "$mode" = test ]; then
  # The GStreamer plugin tried in GStreamer's own tools (gst-launch-1.0,
  # gst-discoverer-1.0, WAV files from gst-plugins-good, seeking through
  # Python's GObject bindings), and the file types in a MIME database of
  # their own, queried through gio.
  packages+=(gstreamer1.0-tools gstreamer1.0-plugins-base-apps gstreamer1.0-plugins-base gstreamer1.0-plugins-good)
  # zelk video's AAC encoder, and the decoders its tests read H.264 and AAC
  # back with.
  packages+=(gstreamer1.0-libav)
  packages+=(python3-gi gir1.2-gstreamer-1.0)
  packages+=(shared-mime-info libglib2.0-bin)
fi
if [ "$mode" = test ]; then
  packages+=(clang libclang-rt-14-dev netpbm "${x_packages[@]}" imagemagick)
  # The form of the C and C++ code, checked by scripts/format.sh --check.
  packages+=(clang-format)
  # A window manager, for the picture's place on a managed screen.
  packages+=(openbox)
  # zelk play's terminal view, driven in a terminal multiplexer.
  packages+=(tmux)
  # The Python module's tests.
  packages+=(python3 python3-numpy python3-pytest)
  # The Windows build: the cross compiler with POSIX threads, GoogleTest's
  # sources for it, and Wine to run what it builds.
  packages+=(g++-mingw-w64-x86-64-posix googletest wine wine64)
  # The web edition and its tests in headless Chromium, driven from Node.
  packages+=("${web_packages[@]}" chromium)
  # Checking the packages: lintian, the desktop entry, the AppStream
  # metadata, the manual pages, the bash completions.
  packages+=(lintian desktop-file-utils appstream groff-base bash-completion)
fi
# npm comes with some Node.js packages and on its own with Debian's.
if [[ " ${packages[*]} " == *" nodejs "* ]] && ! command -v npm >/dev/null; then
  packages+=(npm)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
