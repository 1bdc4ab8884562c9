#!/usr/bin/env bash
# Runs the music disk for a long while in an X server of its own, presses
# random keys at random moments and samples its memory and CPU time, then
# quits it with Escape and reports.  The sound goes to SDL's disk audio
# driver, which takes it in real time; a reader of the FIFO it writes into
# measures the rate, and the disk counts its audio gaps (ZONATRAK_AUDIO_STATS).
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: scripts/soak.sh [--seconds N] [--build DIR] [--max-rss-growth MIB] [--seed N]
Runs the music disk under Xvfb for N seconds (default 300) with random keys,
samples its resident memory and CPU time every 5 seconds, quits it with
Escape and prints a report.
  --seconds N           how long to run (at least 20: the intro takes ten)
  --build DIR           take the disk from this build folder as it is;
                        default: build (or bring up to date) build/
  --max-rss-growth MIB  the resident memory may grow this much (default 16)
  --seed N              the seed of the random keys and intervals
Exits 1 when the disk died, wrote debug.log, did not exit with status 0,
grew beyond the limit or had audio gaps; 2 on bad arguments.
EOF
}

bad_usage() {
  echo "soak.sh: $*" >&2
  echo "Try 'scripts/soak.sh --help'." >&2
  exit 2
}

seconds=300
build=""
max_growth_mib=16
seed=$((RANDOM * 32768 + RANDOM))
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) usage; exit 0 ;;
    --seconds | --build | --max-rss-growth | --seed)
      [ $# -ge 2 ] || bad_usage "$1 needs a value"
      case $1 in
        --seconds) seconds=$2 ;;
        --build) build=$2 ;;
        --max-rss-growth) max_growth_mib=$2 ;;
        --seed) seed=$2 ;;
      esac
      shift 2 ;;
    *) bad_usage "unknown argument '$1'" ;;
  esac
done
[[ $seconds =~ ^[0-9]+$ ]] && [ "$seconds" -ge 20 ] || bad_usage "--seconds takes a whole number of at least 20"
[[ $max_growth_mib =~ ^[0-9]+$ ]] || bad_usage "--max-rss-growth takes a whole number of MiB"
[[ $seed =~ ^[0-9]+$ ]] || bad_usage "--seed takes a whole number"

cd "$(dirname "${BASH_SOURCE[0]}")/.."
export LC_ALL=C # EPOCHREALTIME with a dot
scripts/install-deps.sh soak
if [ -z "$build" ]; then
  scripts/install-deps.sh build
  build=build
  ZT_TARGETS=zonatrak scripts/build.sh "$build"
fi
zonatrak=$(realpath "$build/app/zonatrak" 2>/dev/null || true)
[ -x "$zonatrak" ] || { echo "soak.sh: no music disk at $build/app/zonatrak" >&2; exit 1; }

source tests/support/preamble.sh
end_on_exit disk_pid reader_pid xvfb_pid
fail_log "$work/out.log" zonatrak
source tests/support/xvfb.sh

# A disk that has ended stays a zombie until waited for.
disk_alive() {
  local state
  state=$(sed 's/.*) //' "/proc/$disk_pid/stat" 2>/dev/null | cut -c1)
  [ -n "$state" ] && [ "$state" != Z ]
}
now_us() { local t=$EPOCHREALTIME; echo $((10#${t/./})); }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$disk_pid/status" 2>/dev/null; }
cpu_ticks() { sed 's/.*) //' "/proc/$disk_pid/stat" 2>/dev/null | awk '{ print $12 + $13 }'; }
audio_bytes() { awk '/^rchar:/ { print $2 }' "/proc/$reader_pid/io" 2>/dev/null || echo 0; }
window() { xdotool search --name '^Zonatrak #4$' 2>/dev/null | tail -n 1 || true; }

start_xvfb 640x480
root=$(xwininfo -root | awk '/Window id:/ { print $4 }')

# The FIFO is held open for writing by its reader too, so the disk may open
# and close its audio device any number of times.
mkfifo "$work/audio.fifo"
cat <>"$work/audio.fifo" >/dev/null &
reader_pid=$!

mkdir "$work/run"
cd "$work/run"
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.fifo" \
  ZONATRAK_AUDIO_STATS="$work/audio-stats" "$zonatrak" >"$work/out.log" 2>&1 &
disk_pid=$!
for _ in $(seq 100); do
  [ -n "$(window)" ] && break
  kill -0 "$disk_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$(window)" ] || fail "no window titled 'Zonatrak #4' appeared"

# Keys: mostly songs (F1..F8), now and then another key or the focus taken
# away to the root window (the next key gives it back).  Never Escape.
RANDOM=$seed
other_keys=(space Return a m z 1 9 F9 F12 Up Left Tab BackSpace)
song_keys=0
other_keys_sent=0
focus_changes=0
key_failures=0
press_random_key() {
  local roll=$((RANDOM % 100)) key target
  target=$(window)
  [ -n "$target" ] || return 0
  if [ "$roll" -lt 6 ]; then
    xdotool windowfocus "$root" 2>/dev/null || key_failures=$((key_failures + 1))
    focus_changes=$((focus_changes + 1))
    return 0
  fi
  if [ "$roll" -lt 18 ]; then
    key=${other_keys[RANDOM % ${#other_keys[@]}]}
    other_keys_sent=$((other_keys_sent + 1))
  else
    key=F$((RANDOM % 8 + 1))
    song_keys=$((song_keys + 1))
  fi
  xdotool windowfocus --sync "$target" key "$key" 2>/dev/null || key_failures=$((key_failures + 1))
}

interval_us=5000000
start=$(now_us)
end=$((start + seconds * 1000000))
next_sample=$((start + interval_us))
next_key=$((start + 200000 + RANDOM % 2800 * 1000))
last_time=$start
last_ticks=$(cpu_ticks)
last_audio=$(audio_bytes)
hz=$(getconf CLK_TCK)
samples=0
rss_first=0 rss_last=0 rss_max=0
cpu_sum_ticks=0 cpu_max=0
audio_sum_bytes=0 sampled_us=0
echo "soak: $seconds s, seed $seed, disk $zonatrak (pid $disk_pid)"
while :; do
  now=$(now_us)
  [ "$now" -lt "$end" ] || break
  if ! disk_alive; then
    status=0
    wait "$disk_pid" || status=$?
    disk_pid=""
    fail "the disk ended after $(((now - start) / 1000000)) s with status $status"
  fi
  kill -0 "$reader_pid" 2>/dev/null || fail "the audio reader stopped"
  if [ "$now" -ge "$next_key" ]; then
    press_random_key
    next_key=$((now + 200000 + RANDOM % 2800 * 1000))
  fi
  if [ "$now" -ge "$next_sample" ]; then
    rss=$(rss_kib) ticks=$(cpu_ticks) audio=$(audio_bytes)
    [ -n "$rss" ] && [ -n "$ticks" ] || continue # ended: the check above reports it
    elapsed=$((now - last_time))
    cpu=$(awk -v t=$((ticks - last_ticks)) -v hz="$hz" -v us="$elapsed" 'BEGIN { printf "%.1f", t / hz * 1e8 / us }')
    rate=$(((audio - last_audio) * 500000 / elapsed))
    samples=$((samples + 1))
    [ "$samples" -eq 1 ] && rss_first=$rss
    rss_last=$rss
    [ "$rss" -gt "$rss_max" ] && rss_max=$rss
    cpu_sum_ticks=$((cpu_sum_ticks + ticks - last_ticks))
    awk -v a="$cpu" -v b="$cpu_max" 'BEGIN { exit !(a > b) }' && cpu_max=$cpu
    audio_sum_bytes=$((audio_sum_bytes + audio - last_audio))
    sampled_us=$((sampled_us + elapsed))
    printf '%6d s  rss %7d KiB  cpu %5s %%  audio %6d samples/s\n' $(((now - start) / 1000000)) "$rss" "$cpu" "$rate"
    last_time=$now last_ticks=$ticks last_audio=$audio
    next_sample=$((next_sample + interval_us))
  fi
  wake=$((next_key < next_sample ? next_key : next_sample))
  wake=$((wake < end ? wake : end))
  pause=$((wake - $(now_us)))
  [ "$pause" -gt 0 ] && sleep "$(printf '%d.%06d' $((pause / 1000000)) $((pause % 1000000)))"
done

# Escape again should a key get lost.
for _ in $(seq 10); do
  target=$(window)
  [ -z "$target" ] || xdotool windowfocus --sync "$target" key Escape 2>/dev/null || true
  for _ in $(seq 20); do disk_alive || break; sleep 0.1; done
  disk_alive || break
done
status=0
wait "$disk_pid" || status=$?
disk_pid=""

problems=()
[ "$status" -eq 0 ] || problems+=("exit status $status after Escape")
[ ! -e debug.log ] || problems+=("debug.log was written: $(tr '\n' ' ' <debug.log)")
# One line for each time the audio device closed.
read -r stats_lines underruns missing_ms < <(awk '{ u += $2; m += $4 } END { print NR, u + 0, m + 0 }' "$work/audio-stats" 2>/dev/null || echo 0 0 0)
[ "$stats_lines" -gt 0 ] || problems+=("the disk wrote no audio stats")
[ "$underruns" -eq 0 ] || problems+=("$underruns audio gaps, $missing_ms ms missing")
rate=$((sampled_us ? audio_sum_bytes * 500000 / sampled_us : 0)) # two bytes a sample
[ "$rate" -ge 22050 ] || problems+=("the audio device took only $rate samples/s")
growth=$((rss_last - rss_first))
[ "$growth" -le $((max_growth_mib * 1024)) ] || problems+=("resident memory grew by $growth KiB")
[ "$samples" -gt 0 ] || problems+=("no sample taken")

mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
echo
echo "duration   $seconds s ($samples samples, seed $seed)"
echo "keys sent  $((song_keys + other_keys_sent)): $song_keys song keys, $other_keys_sent other keys; $focus_changes focus changes; $key_failures failed"
echo "RSS        start $(mib "$rss_first"), end $(mib "$rss_last"), max $(mib "$rss_max"), growth $(mib "$growth") (limit $max_growth_mib MiB)"
echo "CPU        mean $(awk -v t="$cpu_sum_ticks" -v hz="$hz" -v us="$sampled_us" 'BEGIN { printf "%.1f", us ? t / hz * 1e8 / us : 0 }') %, max $cpu_max % of one core"
echo "audio      consumed $rate samples/s; gaps $underruns ($missing_ms ms missing)"
echo "exit       status $status, $([ -e debug.log ] && echo "debug.log written" || echo "no debug.log")"
if [ ${#problems[@]} -gt 0 ]; then
  printf 'FAIL: %s\n' "${problems[@]}" >&2
  exit 1
fi
echo "PASS"
