# Sourced by the window tests: the tools they need, a working folder whose processes are killed
# at exit, pass/fail counting, waiting for a condition or for a program to end, and a virtual X
# display of our own on a free number (DISPLAY is set to it), of 1280x1024 pixels unless
# XVFB_SCREEN names another size (WIDTHxHEIGHTxDEPTH) before this is sourced.
#
# Under AddressSanitizer, leak checking is off for these runs: the system libraries behind a
# window (D-Bus, and the GL and audio drivers that SDL loads and unloads) leave allocations
# behind that are not the program's. The program's own code is leak-checked by the unit and
# headless end-to-end tests.
for tool in Xvfb xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d)
cleanup() {
  if [[ -f "$work/pids" ]]; then
    # Waiting for each one keeps the shell from reporting it killed.
    while read -r pid; do
      if kill -9 "$pid" 2>/dev/null; then wait "$pid" 2>/dev/null || true; fi
    done <"$work/pids"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
remember() { echo "$1" >>"$work/pids"; }

failures=0
passes=0
pass() { echo "ok: $*"; passes=$((passes + 1)); }
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
# The last line of every test: the counts, and the exit status.
summary() {
  echo "$passes passed, $failures failed"
  ((failures == 0))
}

# -noreset: the server stays up as it is when its last client goes, so that the next run can
# connect at once.
fifo="$work/display"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$fifo" >"$work/xvfb.log" 2>&1 &
remember $!
read -r number <"$fifo"
export DISPLAY=":$number"

# waitUntil SECONDS COMMAND [ARGUMENT...]: runs the command every 50 ms until it succeeds (true)
# or SECONDS have passed (false).
waitUntil() {
  local deadline=$((${EPOCHREALTIME//[!0-9]/} + $1 * 1000000))
  shift
  until "$@"; do
    ((${EPOCHREALTIME//[!0-9]/} < deadline)) || return 1
    sleep 0.05
  done
}

ended() { ! kill -0 "$1" 2>/dev/null; }

# waitForExit PID SECONDS: waits for the process to end and sets `status` to its exit status,
# or to "hung" when it is still running after that long.
waitForExit() {
  if ! waitUntil "$2" ended "$1"; then
    status=hung
    return
  fi
  status=0
  wait "$1" || status=$?
}
