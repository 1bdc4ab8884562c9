#!/usr/bin/env bash
# The web edition: builds the site into build-web/site/ and serves it on
# 127.0.0.1 (the address is printed).  scripts/web.sh --build only builds.
#   ZT_WEB_PORT  the port to serve on (default 8080)
# The web build is a cross build: its build-time tools (pictures, texts,
# songs) come from the native build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh web
# The native music disk too: the site's Linux runtime of made disks.
ZT_TARGETS="zt-embedgen zt-picgen zt-textgen zt-icongen zt-webruntime zelk zonatrak-shot zonatrak" scripts/build.sh build
scripts/build.sh build-web -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake -DZT_HOST_TOOLS="$PWD/build"
echo "The site: build-web/site/"
[ "${1:-}" = --build ] && exit 0
exec node web/dev/serve.js build-web/site "${ZT_WEB_PORT:-8080}"
