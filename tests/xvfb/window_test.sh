#!/usr/bin/env bash
# The real program in its real window, on a virtual X display (no window manager is needed).
#
# - One run of the plain window, its sound through SDL's disk audio driver: the title page
#   appears (its red frame) and its tune starts on the audio device (the samples the headless
#   program makes for it); F1 shows the play-again prompt; "y" and Enter start play (the
#   yellow border); F5 moves the player's paddle to the right; F2 ends the program with
#   status 0, and standard error stays empty.
# - A screenshot that cannot be written (onto a full device) is reported while the run goes
#   on, and the run ends with status 1.
# - With no display there is one line that suggests --headless, and status 1; where DISPLAY
#   names a display that cannot be opened, the line names it (quoted, its control bytes as
#   escapes).
#
# Usage: window_test.sh ZEPT_BINARY. Exits 77 (skipped) where Xvfb, xdotool, ImageMagick or
# python3 is missing.
set -euo pipefail
zept=${1:?usage: window_test.sh ZEPT_BINARY}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/virtual_display.sh"
source "$here/screen.sh"

# --- The plain window: title page and tune, F1, y and Enter, F5, F2 ---------------------------
# What the title tune sounds like, from the headless program.
"$zept" --headless --max-seconds 1 --wav "$work/title.wav"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/device.raw" startZept
pass "the title page shows its red frame"
# The window makes the speaker's samples from machine time, as the headless program does: the
# tune's first 100 ms must come out of the audio device unbroken.
if waitUntil 5 python3 "$here/played.py" "$work/title.wav" "$work/device.raw" 100; then
  pass "the title tune's first 100 ms came out of the audio device"
else
  fail "the audio device did not play the title tune"
fi
if toPromptAndPlay; then
  if movePaddle F5 8 60; then pass "F5 moves the paddle right ($before -> $edge)"; else
    fail "F5 did not move the paddle right enough (${before:-none} -> ${edge:-none})"
  fi
fi
xdotool key F2
waitForExit "$pid" 2
if [[ "$status" == 0 ]]; then pass "F2 ends the program with status 0"; else
  fail "F2: status $status"
fi
if [[ ! -s "$work/stderr" ]]; then pass "standard error is empty"; else
  fail "standard error:"
  cat "$work/stderr"
fi

# --- Lost output ------------------------------------------------------------------------------
# A screenshot that cannot be written is reported, the run goes on to its end, and the exit
# status says that output was lost.
ln -s /dev/full "$work/full.txt"
printf '0.1 shot %s/full.txt\n0.2 tap F2\n' "$work" >"$work/lost.script"
startZept --mute --script "$work/lost.script"
if waitUntil 5 grep -q 'full.txt: No space left on device' "$work/stderr" && ! ended "$pid"; then
  pass "a screenshot that cannot be written is reported while the run goes on"
else
  fail "a screenshot that cannot be written: not reported during the run"
fi
waitForExit "$pid" 10
if [[ "$status" == 1 ]] && grep -q 'output lost' "$work/stderr"; then
  pass "a screenshot that cannot be written: output lost, status 1"
else
  fail "a screenshot that cannot be written: status $status, standard error:"
  cat "$work/stderr"
fi

# --- No display --------------------------------------------------------------------------------
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$zept" >/dev/null 2>"$work/stderr" || status=$?
if [[ "$status" == 1 ]] && [[ $(wc -l <"$work/stderr") == 1 ]] &&
  grep -q -- '--headless' "$work/stderr"; then
  pass "no display: one line suggesting --headless, status 1"
else
  fail "no display: status $status, standard error:"
  cat "$work/stderr"
fi
# No server listens at display 98765.
while IFS='|' read -r display shown; do
  status=0
  env -u WAYLAND_DISPLAY DISPLAY="$display" "$zept" >/dev/null 2>"$work/stderr" </dev/null ||
    status=$?
  if [[ "$status" == 1 ]] && [[ $(wc -l <"$work/stderr") == 1 ]] &&
    grep -qF -- "the display '$shown' (DISPLAY) could not be opened" "$work/stderr" &&
    ! grep -q $'\e' "$work/stderr"; then
    pass "DISPLAY=$shown names a display that cannot be opened: the message says so"
  else
    fail "DISPLAY=$shown with no server there: status $status, standard error:"
    cat -v "$work/stderr"
  fi
done <<<$':98765|:98765\n:98765\e[31m|:98765\\x1B[31m'

summary
