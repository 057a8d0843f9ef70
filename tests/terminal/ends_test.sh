#!/usr/bin/env bash
# zept --terminal's ends and sizes, in tmux:
#
# - SIGTERM during play ends the program through its normal end: status 0, the terminal
#   restored (no alternate screen left on, the cursor shown).
# - Ctrl+C is a key in the terminal, not a signal: at the play-again prompt it is the
#   console's break (its report shows, and the next key ends the program: status 0, restored).
# - A terminal smaller than 80x25 shows one line saying what size is needed; made larger
#   (SIGWINCH), it shows the game again.
# - A second SIGTERM while the first is being handled, SIGQUIT, or a signal nobody handles
#   (SIGUSR1, SIGALRM) still leaves the terminal restored.
# - The reports of a run that loses output, written to the terminal while the game is on it,
#   are on the screen once it is restored.
# - Stopped from outside (SIGTSTP) in an interactive shell, the terminal is the shell's again;
#   after fg the game is drawn anew, and a key held in the kitty protocol's form (whose release
#   the terminal cannot report while it is away) is let go.
# - Started from a terminal with no display, the window's one line of error names --terminal.
# - Without a terminal, --terminal's error is the one line on standard error, before anything
#   about the sound.
#
# Usage: ends_test.sh ZEPT_BINARY. Exits 77 (skipped) where tmux is missing.
set -euo pipefail
zept=${1:?usage: ends_test.sh ZEPT_BINARY}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tmux_terminal.sh"

# --- SIGTERM during play -----------------------------------------------------------------------
start "$zept" --terminal
skipTitle || fail "play did not begin"
kill -TERM "$(programPid)"
if waitFor 'EXIT=0' 10 && restored; then
  pass "SIGTERM during play: status 0, the terminal restored"
else
  fail "SIGTERM during play:"
  screen | tail -3
fi

# --- Ctrl+C at the prompt ----------------------------------------------------------------------
start "$zept" --terminal
skipTitle || fail "play did not begin"
keys F1
waitForGone "$YELLOW" 10 || fail "F1 opened no prompt"
screen >"$work/prompt"
keys C-c
# The break's report stays on the screen until a key is pressed.
sleep 0.5
if ! screen | cmp -s - "$work/prompt" && keys Space && waitFor 'EXIT=0' 10 && restored; then
  pass "Ctrl+C at the play-again prompt breaks; a key then ends with status 0, restored"
else
  fail "Ctrl+C at the prompt:"
  screen | tail -3
fi

# --- Too small, then large enough --------------------------------------------------------------
start "$zept" --terminal
tmux -L "$socket" resize-window -t zept -x 60 -y 20
if waitFor 'zept needs at least 80x25; this terminal is 60x20' 10; then
  pass "a terminal too small says what size is needed"
else
  fail "no line about the size; the terminal shows:"
  screen
fi
tmux -L "$socket" resize-window -t zept -x 100 -y 30
if waitFor 'ZEPT v2.0' 10 && ! screen | grep -q 'zept needs'; then
  pass "made larger, the terminal shows the game again"
else
  fail "after the resize the terminal shows:"
  screen
fi
keys F2
waitFor 'EXIT=0' 10 || fail "F2 after the resize did not end the program"

# --- Deadly signals ----------------------------------------------------------------------------
for signal in QUIT TERMx2 USR1 ALRM; do
  start "$zept" --terminal
  waitFor 'ZEPT v2.0' 10 || true
  pid=$(programPid)
  if [[ $signal == TERMx2 ]]; then
    # The second comes as the first is being answered; the program may be gone by then.
    kill -TERM "$pid" && { kill -TERM "$pid" 2>/dev/null || true; }
  else
    kill -"$signal" "$pid"
  fi
  if waitFor 'EXIT=' 10 && restored; then
    pass "SIG$signal: the terminal restored ($(screen | grep -o 'EXIT=[0-9]*'))"
  else
    fail "SIG$signal: the terminal left changed:"
    screen | tail -3
  fi
done

# --- Reports shown after the restore ---------------------------------------------------------------
# Standard error is the terminal here, as where a person plays.
start bash -c "$(printf '%q' "$zept") --terminal --mute --wav /dev/full 2>&1"
waitFor 'ZEPT v2.0' 20 || true
keys F2
if waitFor 'EXIT=1' 10 && restored &&
  screen | grep -qF 'zept: output lost: cannot write WAV file /dev/full: No space left on device' &&
  screen | grep -qF 'zept: sound is muted'; then
  pass "the reports of a run that lost output stay on the restored screen"
else
  fail "the reports of the run that lost output are not on the screen:"
  screen | tail -5
fi

# --- Stopped and continued under a shell's job control ----------------------------------------
start bash --norc --noprofile -i
sleep 0.3
keys "$(printf '%q' "$zept") --terminal --record held.rec 2>/dev/null" Enter
waitFor 'ZEPT v2.0' 20 || true
stopped=$(pgrep -P "$(programPid)" -x zept)
# "x" pressed in the kitty protocol's form, its release never sent.
tmux -L "$socket" send-keys -t zept -H $(printf '\e[120;1:1u' | od -An -tx1)
sleep 0.3
kill -TSTP "$stopped"
sleep 0.5
if grep -q '^State:.*stopped' "/proc/$stopped/status" && restored; then
  keys fg Enter
  if waitFor 'ZEPT v2.0' 10 && [[ $(paneFlag alternate_on) == 1 ]]; then
    pass "SIGTSTP gives the terminal back to the shell; fg draws the game anew"
  else
    fail "after fg the game was not drawn again:"
    screen | tail -3
  fi
else
  fail "SIGTSTP: the terminal was not given back:"
  screen | tail -3
fi
keys F2
for _ in {1..100}; do
  grep -q ' exit ' "$work/held.rec" 2>/dev/null && break
  sleep 0.1
done
if grep -q ' press x ' "$work/held.rec" && grep -q ' release x ' "$work/held.rec"; then
  pass "a key held when the terminal was given away is let go when it is taken back"
else
  fail "the key held across the stop: the recording has"
  grep -v ' clock ' "$work/held.rec" || true
fi

# --- No display, from a terminal -----------------------------------------------------------------
start env -u DISPLAY -u WAYLAND_DISPLAY "$zept"
if waitFor 'EXIT=1' 10 && [[ $(wc -l <"$work/stderr") == 1 ]] &&
  grep -q -- 'zept --terminal plays in this terminal' "$work/stderr"; then
  pass "no display, started from a terminal: one line naming --terminal, status 1"
else
  fail "no display from a terminal: standard error:"
  cat "$work/stderr"
fi

# --- No terminal ---------------------------------------------------------------------------------
if echo | setsid -w "$zept" --terminal --mute 2>"$work/no-terminal"; then
  fail "without a terminal --terminal succeeded"
elif [[ $(wc -l <"$work/no-terminal") == 1 ]] &&
  grep -q '^zept: no terminal to play in' "$work/no-terminal"; then
  pass "without a terminal, its error is the one line on standard error"
else
  fail "without a terminal, standard error has:"
  cat "$work/no-terminal"
fi

echo "$passes passed, $failures failed"
((failures == 0))
