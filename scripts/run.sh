#!/usr/bin/env bash
# Builds the music disk and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
scripts/build.sh build
if [ -x build/app/zonatrak ]; then
  exec build/app/zonatrak
fi
# Until the music disk itself exists, show the newest runnable piece.
echo "The music disk is not built yet; writing the waveform bank with zelk instead."
build/tools/zelk bank -o build/bank.raw
echo "Wrote build/bank.raw ($(stat -c %s build/bank.raw) bytes)."
