# Sourced by the end-to-end scripts: starts Xvfb on a display it picks
# itself (so runs side by side never meet on one) and exports DISPLAY.
# Needs $work and a fail function; sets xvfb_pid for the caller's clean-up.
# -noreset: by default Xvfb starts afresh each time its last client leaves,
# and a client that connects meanwhile (the disk, just after a check like
# xdpyinfo or after the disk before it ended) is turned away.
#   start_xvfb WIDTHxHEIGHT
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n 1 "$work/display")"
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb does not answer on $DISPLAY"
}
