#!/usr/bin/env bash
# Builds and runs every test: the plain build, the sanitized builds, and each
# libFuzzer target over its seed corpus for a bounded time.
#   ZT_FUZZ_SECONDS  seconds per fuzz target (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

fuzz_seconds=${ZT_FUZZ_SECONDS:-60}
passed=0
failed=0
summary=()

# Runs ctest in a build folder, optionally only the tests matching a pattern
# or all but those matching another, and adds its counts to the totals.  The
# whole log stays in the folder (ctest-LABEL.log); when a test fails, its
# output is shown here as well.
#   run_ctest DIR LABEL [INCLUDE] [EXCLUDE]
run_ctest() {
  local dir=$1 label=$2 pattern=${3:-} exclude=${4:-} log=$1/ctest-$2.log
  if (cd "$dir" && ctest --output-on-failure -j 2 ${pattern:+-R "$pattern"} ${exclude:+-E "$exclude"} 2>&1) |
    tee "$log" | tail -n 30; then :; fi
  local line total fails
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -z "$line" ]; then
    failed=$((failed + 1)); summary+=("$label: ctest did not finish")
  else
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    fails=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
    passed=$((passed + total - fails)); failed=$((failed + fails))
    summary+=("$label: $line")
  fi
  if [ -z "$line" ] || [ "$fails" -gt 0 ]; then
    echo "== $label: what the failed tests wrote (all of it in $log)"
    grep -v -E '^ +Start +[0-9]+:|Test +#[0-9]+: .* +Passed +[0-9.]+ sec$' "$log" | head -n 300
  fi
}

echo "== the code's form (.clang-format)"
if scripts/format.sh --check; then
  passed=$((passed + 1)); summary+=("format: every C and C++ file as .clang-format gives it")
else
  failed=$((failed + 1)); summary+=("format: FAILED (scripts/format.sh formats the files listed)")
fi

echo "== plain build"
scripts/build.sh build
run_ctest build plain

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
scripts/build.sh build-asan -DZT_SANITIZE=address,undefined -DZT_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-asan asan+ubsan

echo "== ThreadSanitizer build of the threaded audio code"
ZT_TARGETS="waveout_tests waveout_thread_tests platform_tests libzelk_thread_tests" \
  scripts/build.sh build-tsan -DZT_SANITIZE=thread -DZT_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1 run_ctest build-tsan tsan 'ZelkWaveOut|WaveOutThread|HeadlessWaveDevice|ZelkThreads'

echo "== Windows build (mingw-w64), its tests under Wine"
# The cross build takes its build-time tools (pictures, texts, songs) from
# the plain build above.  Wine gets a fresh prefix in the build folder.
scripts/build.sh build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DZT_HOST_TOOLS="$PWD/build"
export WINEPREFIX="$PWD/build-windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
wineboot --init >/dev/null 2>&1 || true # a broken Wine shows in the tests
# Without a sound card Wine's wave-out device plays into ALSA's null device.
mkdir -p build-windows/home
printf 'pcm.!default {\n  type null\n}\n' >build-windows/home/.asoundrc
# One wineserver for all the headless tests: a server that quits as one test
# program ends drops the next one as it connects ("recvmsg: Connection reset
# by peer").  The tests in Xvfb want a Wine of their own: they wait for this
# one to end.
wineserver -p || true # a broken Wine shows in the tests
HOME="$PWD/build-windows/home" run_ctest build-windows windows '' 'UnderWine'
wineserver -k 2>/dev/null || true
HOME="$PWD/build-windows/home" run_ctest build-windows windows-xvfb 'UnderWine'
wineserver -k 2>/dev/null || true
unset WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

echo "== web build (WebAssembly), its tests in headless Chromium"
# The cross build takes its build-time tools from the plain build above; the
# tests compare the page with that build's zonatrak-shot and zelk.
scripts/build.sh build-web -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake -DZT_HOST_TOOLS="$PWD/build"
web_log=$(mktemp)
if (cd web && npm ci --no-audit --no-fund && ZT_SITE="$PWD/../build-web/site" ZT_NATIVE_BUILD="$PWD/../build" \
    node --test tests/) >"$web_log" 2>&1; then :; fi
web_passed=$(sed -nE 's/^# pass ([0-9]+)$/\1/p' "$web_log" | tail -n 1)
web_failed=$(sed -nE 's/^# fail ([0-9]+)$/\1/p' "$web_log" | tail -n 1)
web_cancelled=$(sed -nE 's/^# cancelled ([0-9]+)$/\1/p' "$web_log" | tail -n 1)
if [ -z "$web_passed" ] || [ -z "$web_failed" ]; then
  tail -n 40 "$web_log"
  failed=$((failed + 1)); summary+=("web: the browser tests did not finish")
else
  web_failed=$((web_failed + ${web_cancelled:-0}))
  [ "$web_failed" -eq 0 ] || grep -E -A 12 '^not ok' "$web_log" | head -n 80
  passed=$((passed + web_passed)); failed=$((failed + web_failed))
  summary+=("web: $web_passed passed, $web_failed failed in headless Chromium")
fi
rm -f "$web_log"

echo "== Debian packages: built, checked by lintian, unpacked and tried"
# After the Windows and web stages: the zonatrak package carries the runtimes
# of zelk disk build that they left in build/runtimes.
mkdir -p build-deb
if ZT_RUNTIMES="$PWD/build/runtimes" scripts/package.sh >build-deb/package.log 2>&1 &&
  bash tests/packaging/packages_test.sh build-deb/packages build-deb; then
  passed=$((passed + 1)); summary+=("packages: zonatrak, libzelk1, libzelk-dev, python3-zelk, gstreamer1.0-zelk, zonatrak-video built and checked")
else
  failed=$((failed + 1)); summary+=("packages: FAILED (build-deb/package.log)")
  tail -n 30 build-deb/package.log
fi

echo "== fuzz targets (${fuzz_seconds}s each)"
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DZT_FUZZ=ON
for target in $(find build-fuzz/fuzz -type f -name 'fuzz_*' -executable | sort); do
  name=$(basename "$target")
  corpus=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  # The targets that take song files start from the nine songs as well; the
  # one that runs the tools also from their sources and from pictures.
  case $name in fuzz_song | fuzz_song_length | fuzz_libzelk | fuzz_tool_inputs | fuzz_editor | fuzz_tracker | fuzz_video_views) cp build-fuzz/fuzz/songs/*.zlk "$corpus/" ;; esac
  case $name in fuzz_tool_inputs) cp assets/songs/*.zsrc fuzz/corpus/fuzz_iff/* "$corpus/" ;; esac
  # Inputs as long as real songs and more; an input slower than 10 s is a finding.
  if "$target" "$corpus" -max_total_time="$fuzz_seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=0 >"build-fuzz/$name.log" 2>&1; then
    passed=$((passed + 1)); summary+=("fuzz: $name clean for ${fuzz_seconds}s")
  else
    failed=$((failed + 1)); summary+=("fuzz: $name FAILED (build-fuzz/$name.log)")
    tail -n 40 "build-fuzz/$name.log"
  fi
  rm -rf "$corpus"
done

echo
printf '%s\n' "${summary[@]}"
echo "all: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
