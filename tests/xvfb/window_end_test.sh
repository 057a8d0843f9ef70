#!/usr/bin/env bash
# The window's recordings and its end when the display goes away, on a virtual X display:
# - a run recorded in the window at the machine's fastest pace (--speed 1000) replays headless
#   to the same game and the same sound, sample for sample;
# - the window killed from outside (its X connection cut) ends the run within a second with
#   exit status 1 and a clear message, and the WAV file and the recording are complete (the
#   recording replays headless);
# - a script from a pipe is read once, and its actions and shots happen in the window.
#
# F1 and the prompt's answer are typed ahead on the title page; every later key waits for what
# the screen shows.
#
# Usage: window_end_test.sh ZEPT_BINARY. Exits 77 (skipped) where Xvfb, xdotool, ImageMagick or
# python3 is missing.
set -euo pipefail
zept=$(realpath "${1:?usage: window_end_test.sh ZEPT_BINARY}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/virtual_display.sh"
source "$here/screen.sh"
cd "$work"

# A WAV file's header must state the sizes the file has.
wavWhole() {
  local size riff data
  size=$(stat -c %s "$1")
  riff=$(od -An -tu4 -j4 -N4 "$1" | tr -d ' ')
  data=$(od -An -tu4 -j40 -N4 "$1" | tr -d ' ')
  ((size > 44 && riff == size - 8 && data == size - 44))
}

# --- Recorded at --speed 1000, replayed headless ------------------------------------------------
startZept --mute --speed 1000 --record fast.rec --wav fast.wav
typeAheadToPlay
if waitUntil 10 playShown; then
  movePaddle F5 3 10 || fail "F5 did not move the paddle"
else
  fail "no play after F1, y and Enter"
fi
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
startZept --mute --record cut.rec --wav cut.wav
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
# zept reads its script from standard input, given as a file and as a pipe, in two runs side by
# side (neither looks at the screen); the title page's shot and the F2 must happen in the window.
for how in file pipe; do
  printf '0.5 shot piped-%s.txt\n1.0 tap F2\n' "$how" >"script-$how.txt"
done
"$zept" --mute --script /dev/stdin <script-file.txt 2>stderr-file &
filePid=$!
remember "$filePid"
cat script-pipe.txt | "$zept" --mute --script /dev/stdin 2>stderr-pipe &
pipePid=$!
remember "$pipePid"
checkPiped() {  # checkPiped HOW PID
  waitForExit "$2" 20
  if [[ "$status" == 0 ]] && grep -q '^\* \* \* \*' "piped-$1.txt"; then
    pass "a script from standard input as a $1 is read once and played in the window"
  else
    fail "the script from standard input as a $1: status $status"
    cat "stderr-$1"
  fi
}
checkPiped file "$filePid"
checkPiped pipe "$pipePid"

summary
