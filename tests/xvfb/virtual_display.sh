# Sourced by the window tests: a working folder whose processes are killed at exit, pass/fail
# counting, waiting for a program to end, and a virtual X display of our own on a free number
# (DISPLAY is set to it).
#
# Under AddressSanitizer, leak checking is off for these runs: the system libraries behind a
# window (D-Bus, and the GL and audio drivers that SDL loads and unloads) leave allocations
# behind that are not the program's. The program's own code is leak-checked by the unit and
# headless end-to-end tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d)
cleanup() {
  if [[ -f "$work/pids" ]]; then
    while read -r pid; do kill -9 "$pid" 2>/dev/null || true; done <"$work/pids"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
remember() { echo "$1" >>"$work/pids"; }

failures=0
passes=0
pass() { echo "ok: $*"; passes=$((passes + 1)); }
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

fifo="$work/display"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >"$work/xvfb.log" 2>&1 &
remember $!
read -r number <"$fifo"
export DISPLAY=":$number"

# waitForExit PID SECONDS: waits for the process to end and sets `status` to its exit status,
# or to "hung" when it is still running after that long.
waitForExit() {
  local deadline
  deadline=$(($(date +%s%N) + $2 * 1000000000))
  while kill -0 "$1" 2>/dev/null; do
    if (($(date +%s%N) > deadline)); then
      status=hung
      return
    fi
    sleep 0.05
  done
  status=0
  wait "$1" || status=$?
}
