#!/usr/bin/env bash
# Builds the music disk and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
scripts/build.sh build
exec build/app/zonatrak
