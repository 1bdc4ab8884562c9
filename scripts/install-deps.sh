#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: scripts/install-deps.sh [build|test]
set -euo pipefail

packages=(cmake make g++ pkg-config libsdl2-dev libpng-dev libsndfile1-dev libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev)
if [ "${1:-build}" = test ]; then
  packages+=(clang libclang-rt-14-dev netpbm xvfb xdotool x11-utils imagemagick)
  # zelk play's terminal view, driven in a terminal multiplexer.
  packages+=(tmux)
  # The Python module's tests.
  packages+=(python3 python3-numpy python3-pytest)
  # The Windows build: the cross compiler with POSIX threads, GoogleTest's
  # sources for it, and Wine to run what it builds.
  packages+=(g++-mingw-w64-x86-64-posix googletest wine wine64)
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
