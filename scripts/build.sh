#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh DIR [cmake options...]
#   ZT_TARGETS  build only these targets (space-separated); default: all
set -euo pipefail
dir=$1; shift
jobs=${ZT_JOBS:-2}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
for target in ${ZT_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$dir" -j "$jobs" "${targets[@]}"
