#!/usr/bin/env bash
# The window's recordings and its end when the display goes away, on a virtual X display:
# - a run recorded in the window at the machine's fastest pace (--speed 1000) replays headless
#   to the same game and the same sound, sample for sample;
# - the window killed from outside (its X connection cut) ends the run within a second with
#   exit status 1 and a clear message, and the WAV file and the recording are complete (the
#   recording replays headless);
# - a script from a pipe is read once, and its actions and shots happen in the window.
#
# Usage: window_end_test.sh ZEPT_BINARY. Exits 77 (skipped) where Xvfb or xdotool is missing.
set -euo pipefail
zept=$(realpath "${1:?usage: window_end_test.sh ZEPT_BINARY}")
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
source "$(cd "$(dirname "$0")" && pwd)/virtual_display.sh"
cd "$work"

# startWindow ARGUMENTS...: starts zept in the window; sets `pid` and `window`.
startWindow() {
  "$zept" "$@" 2>stderr &
  pid=$!
  remember "$pid"
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^zept$' | head -1) || true
  [[ -n "$window" ]] || { echo "FAILED: no window appeared"; cat stderr; exit 1; }
  xdotool windowfocus --sync "$window"
}

# A WAV file's header must state the sizes the file has.
wavWhole() {
  local size riff data
  size=$(stat -c %s "$1")
  riff=$(od -An -tu4 -j4 -N4 "$1" | tr -d ' ')
  data=$(od -An -tu4 -j40 -N4 "$1" | tr -d ' ')
  ((size > 44 && riff == size - 8 && data == size - 44))
}

# --- Recorded at --speed 1000, replayed headless ------------------------------------------------
startWindow --mute --speed 1000 --record fast.rec --wav fast.wav
xdotool key F1        # the play-again prompt, straight from the title page
sleep 0.3
xdotool type y
xdotool key Return
sleep 0.5
for _ in 1 2 3; do xdotool key F5; sleep 0.05; done
sleep 0.3
xdotool key F2
waitForExit "$pid" 10
if [[ "$status" == 0 ]] && "$zept" --headless --replay fast.rec --wav again.wav 2>replay.err &&
  cmp -s fast.wav again.wav; then
  pass "a recording made in the window at --speed 1000 replays headless to the same sound"
else
  fail "the --speed 1000 recording: window status $status, replay:"
  cat replay.err stderr
fi

# --- The window killed from outside ---------------------------------------------------------
startWindow --mute --record cut.rec --wav cut.wav
sleep 0.5
xdotool windowkill "$window"
waitForExit "$pid" 1
if [[ "$status" == 1 ]] && grep -q '^zept: the display :[0-9]* went away' stderr; then
  pass "a display that goes away ends the run with status 1 and says so"
else
  fail "the killed window: status $status, standard error:"
  cat stderr
fi
if wavWhole cut.wav && tail -1 cut.rec | grep -q ' exit frames=' &&
  "$zept" --headless --replay cut.rec 2>replay.err; then
  pass "the WAV file and the recording of the cut run are complete"
else
  fail "the cut run's files:"
  ls -l cut.wav cut.rec
  cat replay.err
fi

# --- A script from a pipe ----------------------------------------------------------------------
# playsPiped HOW: zept reads its script from standard input, given as HOW; the title page's
# shot and the F2 must happen in the window.
printf '0.5 shot piped.txt\n1.0 tap F2\n' >script.txt
playsPiped() {
  rm -f piped.txt
  if [[ "$1" == pipe ]]; then
    cat script.txt | "$zept" --mute --script /dev/stdin 2>stderr &
  else
    "$zept" --mute --script /dev/stdin <script.txt 2>stderr &
  fi
  pid=$!
  remember "$pid"
  waitForExit "$pid" 20
  if [[ "$status" == 0 ]] && grep -q '^\* \* \* \*' piped.txt; then
    pass "a script from standard input as a $1 is read once and played in the window"
  else
    fail "the script from standard input as a $1: status $status"
    cat stderr
  fi
}
playsPiped file
playsPiped pipe

echo "$passes passed, $failures failed"
((failures == 0))
