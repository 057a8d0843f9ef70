#!/usr/bin/env bash
# A recording made in the real window replays headless to the identical game. The window run
# gets its keys the way a keyboard gives them (xdotool, at the pace of the wall clock: F1 with
# the prompt's answer typed ahead, then each key once the screen shows what the one before it
# did) and takes .txt dumps at fixed machine times from a script; the headless replay takes the
# same dumps with the same script. The dumps, the WAV files (both made from machine time) and
# the hashes of the recording's exit line and of --timedemo must be the same; the replay itself
# checks every recorded event's time as it goes. A replay in the window gives the same dumps,
# and its audio device (SDL's disk driver) plays the samples made from machine time.
# Ctrl+Alt+S, pressed on the title page and during play, saves 4:3 screenshots in
# $XDG_PICTURES_DIR and never reaches the game: the recording has no S key in it.
#
# Usage: record_test.sh ZEPT_BINARY. Exits 77 (skipped) where Xvfb, xdotool, ImageMagick or
# python3 is missing.
set -euo pipefail
zept=$(realpath "${1:?usage: record_test.sh ZEPT_BINARY}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/virtual_display.sh"
source "$here/screen.sh"

# Dumps every quarter second of machine time up to 4 s: the title page, the prompt and, as a
# rule, play after the moves. The run ends only once the last one is taken: a shot left
# untaken at the end is output lost.
LAST_DUMP=s0400.txt
for ((hundredths = 25; hundredths <= 400; hundredths += 25)); do
  printf '%d.%02d shot s%04d.txt\n' $((hundredths / 100)) $((hundredths % 100)) "$hundredths"
done >"$work/shots.script"
dumps() { find . -maxdepth 1 -name 's*.txt' | wc -l; }

# --- The recording, in the window: F1 on the title page, y and Enter to play, F5 and F4, F2 --
mkdir "$work/window" "$work/headless" "$work/replay" "$work/pictures"
cd "$work/window"
XDG_PICTURES_DIR="$work/pictures" startZept --mute --record game.rec --script "$work/shots.script" --wav game.wav
xdotool windowfocus --sync "$window"
xdotool key ctrl+alt+s
typeAheadToPlay
if waitUntil 10 playShown; then
  if movePaddle F5 5 30; then
    xdotool key ctrl+alt+s
    movePaddle F4 1 -10 || fail "F4 did not move the paddle"
  else
    fail "F5 did not move the paddle"
  fi
else
  fail "no play after F1, y and Enter"
fi
waitUntil 10 test -f "$LAST_DUMP" || fail "the window run did not reach its last dump"
xdotool key F2
waitForExit "$pid" 10
if [[ "$status" == 0 ]]; then pass "the recorded run ends with F2, status 0"; else
  fail "the recorded run: status $status"
  cat "$work/stderr"
fi
if grep -q ' press F5 shift=00 char=00$' game.rec && grep -q ' press y shift=00 char=79$' game.rec &&
  tail -1 game.rec | grep -q ' exit frames='; then
  pass "the recording has the keys and its exit line"
else
  fail "the recording lacks keys or its exit line:"
  grep -v clock game.rec | head -20
fi
if ! grep -qE ' (press|release) (s|scan=1F) ' game.rec; then
  pass "Ctrl+Alt+S does not reach the game"
else
  fail "the recording has an S key"
fi
# The sizes in the PNG files' headers, sorted.
sizes=$(for f in "$work"/pictures/zept-*.png; do
  [[ -f "$f" ]] && od -An -tu1 -j16 -N8 "$f" | awk '{print $3*256+$4 "x" $7*256+$8}'
done | sort | tr '\n' ' ')
if [[ "$sizes" == "720x540 960x720 " ]] &&
  [[ $(grep -c "^zept: screenshot saved as $work/pictures/zept-" "$work/stderr") == 2 ]]; then
  pass "Ctrl+Alt+S saved the title page at 720x540 and play at 960x720, and said where"
else
  fail "screenshots: sizes '$sizes', standard error:"
  cat "$work/stderr"
fi
shots=$(dumps)
if ((shots == $(wc -l <"$work/shots.script"))); then pass "the window run took its $shots dumps"; else
  fail "the window run took $shots dumps"
fi

# --- Replayed headless: the same dumps, the same WAV --------------------------------------------
compareDumps() {  # compareDumps DIR: the dumps in DIR are those of the window run
  local dir=$1 differ=0 f
  for f in s*.txt; do cmp -s "$f" "$dir/$f" || differ=$((differ + 1)); done
  local theirs
  theirs=$(cd "$dir" && dumps)
  ((differ == 0 && theirs == shots))
}
status=0
(cd "$work/headless" && "$zept" --headless --replay "$work/window/game.rec" \
  --script "$work/shots.script" --wav game.wav 2>stderr) || status=$?
if [[ "$status" == 0 ]]; then pass "the headless replay follows the recording"; else
  fail "the headless replay: status $status"
  cat "$work/headless/stderr"
fi
if compareDumps "$work/headless"; then pass "the headless replay's $shots dumps are identical"; else
  fail "the headless replay's dumps differ"
fi
if cmp -s game.wav "$work/headless/game.wav"; then pass "the WAV files are identical"; else
  fail "the WAV files differ"
fi

# --- --timedemo: the figures of the recording's exit line -------------------------------------
line=$("$zept" --timedemo game.rec) || true  # a failing replay is reported below
figures=$(sed -E 's/.*frames ([0-9]+) .* picture ([0-9a-f]+) sound ([0-9a-f]+)$/\1 \2 \3/' <<<"$line")
recorded=$(tail -1 game.rec | sed -E 's/.*frames=([0-9]+) picture=([0-9a-f]+) sound=([0-9a-f]+)$/\1 \2 \3/')
if [[ -n "$figures" && "$figures" == "$recorded" ]]; then pass "--timedemo: $line"; else
  fail "--timedemo printed '$line', the recording ends with '$recorded'"
fi

# --- Replayed in the window: the same dumps, and the sound through the audio device ----------
# SDL's disk audio driver plays into a file at the device's pace: the samples made from
# machine time must come out of the ring in order.
status=0
(cd "$work/replay" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/replay/device.raw" \
  "$zept" --replay "$work/window/game.rec" --script "$work/shots.script" 2>stderr) || status=$?
if [[ "$status" == 0 ]] && compareDumps "$work/replay"; then
  pass "the replay in the window gives the same dumps"
else
  fail "the replay in the window: status $status"
  cat "$work/replay/stderr"
fi
# A stretch of 20 ms from the first sound on, as the device played it.
if python3 "$here/played.py" "$work/window/game.wav" "$work/replay/device.raw" 20; then
  pass "the audio device played the samples made from machine time"
else
  fail "the audio device did not play the recorded run's samples"
fi

summary
