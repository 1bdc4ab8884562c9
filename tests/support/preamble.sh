# Sourced first by the shell tests (and scripts/soak.sh): a work folder of
# their own in $work, removed on exit together with the processes they
# started, and fail.
#   end_on_exit VAR...  on exit, end the process whose pid VAR holds (VAR
#                       starts empty; set it when the process starts and
#                       empty it once waited for); ended in the order given
#   fail_log FILE NAME  from now on fail shows FILE, each line behind
#                       "  NAME: ", when it is not empty
#   fail MESSAGE        prints "FAIL: MESSAGE" on standard error, exits 1
work=$(mktemp -d)
preamble_pids=()
preamble_log=""
preamble_log_name=""

end_on_exit() {
  local name
  for name in "$@"; do
    preamble_pids+=("$name")
    printf -v "$name" '%s' ""
  done
}

preamble_cleanup() {
  local name
  for name in "${preamble_pids[@]}"; do
    [ -n "${!name:-}" ] && kill "${!name}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap preamble_cleanup EXIT

fail_log() {
  preamble_log=$1
  preamble_log_name=$2
}

fail() {
  echo "FAIL: $*" >&2
  if [ -n "$preamble_log" ] && [ -s "$preamble_log" ]; then
    sed "s/^/  $preamble_log_name: /" "$preamble_log" >&2
  fi
  exit 1
}
