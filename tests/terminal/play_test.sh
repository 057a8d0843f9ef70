#!/usr/bin/env bash
# zept --terminal played in tmux as a person would: keys with send-keys, the screen read with
# capture-pane.
#
# - The title page is text: its 25 lines, centred, are the headless program's dump of it, in
#   colour (red on black).
# - The title tune plays through the audio device (SDL's disk driver here, no display).
# - F1 and "y" start play: the field in colour with its yellow border (24-bit colours where
#   COLORTERM says truecolor).
# - F5 moves the player's paddle (red, at the bottom, once the game has drawn it): the bottom
#   of the field changes.
# - F1 opens the play-again prompt (the field goes); "yes" and Enter resume the game.
# - What the program writes during play, measured through script(1): at most 64 KB a second.
# - F2 ends the program with status 0, and the terminal is as it was: no alternate screen,
#   the cursor shown, the keypad back in its normal mode.

#
# Usage: play_test.sh ZEPT_BINARY. Exits 77 (skipped) where tmux or script is missing.
set -euo pipefail
zept=${1:?usage: play_test.sh ZEPT_BINARY}
here=$(cd "$(dirname "$0")" && pwd)
TRUE_COLOUR=1
source "$here/tmux_terminal.sh"
command -v script >/dev/null || { echo "skipped: script is not installed"; exit 77; }

# The title page as the headless program dumps it.
printf '1.0 shot title.txt\n+0.1 tap F2\n' >"$work/title.script"
(cd "$work" && "$zept" --headless --script title.script)

# The sound through SDL's disk audio driver: a device with no display behind it.
start env COLORTERM=truecolor SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/device.raw" \
  script -q -f -e -c "$zept --terminal" "$work/typescript"
if waitFor 'ZEPT v2.0' 20; then
  # The 80x25 page sits in the middle of 120x45: rows 10..34, columns 20..99.
  screen | sed -n '11,35p' | cut -c21-100 | sed 's/ *$//' >"$work/title.pane"
  head -25 "$work/title.txt" | sed 's/ *$//' >"$work/title.dump"
  if diff "$work/title.dump" "$work/title.pane" >"$work/title.diff"; then
    pass "the title page as text, centred"
  else
    fail "the title page differs from the headless dump:"
    cat "$work/title.diff"
  fi
  if screen -e | grep -qF $'\e[38;2;170;0;0m'; then
    pass "the title page in its colours"
  else
    fail "the title page shows no red"
  fi
else
  fail "no title page; the terminal shows:"
  screen
fi

# The title tune reaches the device: samples that are not silence, soon.
# Only the first two seconds are looked at, and awk reads all it is given: a reader that stops
# early would end od with SIGPIPE, which pipefail counts as a failure.
loud() {
  [[ -s "$1" ]] && head -c 192000 "$1" | od -An -v -t d2 |
    awk '{ for (i = 1; i <= NF; ++i) if ($i > 1000 || $i < -1000) loud = 1 }
         END { exit !loud }'
}
deadline=$((SECONDS + 10))
until loud "$work/device.raw" || ((SECONDS > deadline)); do sleep 0.1; done
if loud "$work/device.raw"; then
  pass "the title tune plays through the audio device"
else
  fail "no sound reached the audio device ($(stat -c %s "$work/device.raw" 2>/dev/null) bytes)"
fi

skipTitle || fail "play did not begin (no red paddle at the bottom)"
if screen -e | head -1 | grep -qF "$YELLOW"; then
  pass "play in colour: the yellow border"
else
  fail "no yellow border in play; the terminal shows:"
  screen -e | head -3 | cat -v
fi

# Play: the bytes written from here on, over a few seconds.
bytesBefore=$(stat -c %s "$work/typescript")
startedNs=$(date +%s%N)
screen | tail -8 >"$work/bottom.before"
keys F5 F5 F5 F5
sleep 0.5
screen | tail -8 >"$work/bottom.after"
if ! cmp -s "$work/bottom.before" "$work/bottom.after"; then
  pass "F5 moves the paddle"
else
  fail "F5 changed nothing at the bottom of the field"
fi

# The prompt clears the field; the answer brings it back.
keys F1
if waitForGone "$YELLOW" 10 && keys y e s Enter && waitFor "$YELLOW" 10 -e; then
  pass "F1 opens the play-again prompt, \"yes\" resumes the game"
else
  fail "F1 and \"yes\": no prompt, or no game after it"
fi
sleep 1
bytesAfter=$(stat -c %s "$work/typescript")
seconds=$(( ($(date +%s%N) - startedNs) / 1000000 ))
rate=$(( (bytesAfter - bytesBefore) * 1000 / seconds ))
echo "written during play: $((bytesAfter - bytesBefore)) bytes in ${seconds} ms: $rate bytes/s"
if ((rate > 0 && rate <= 64 * 1024)); then
  pass "during play at most 64 KB a second ($rate bytes/s)"
else
  fail "during play $rate bytes a second"
fi

keys F2
if waitFor 'EXIT=0' 10; then
  pass "F2 ends with status 0"
else
  fail "F2: the program did not end with status 0"
  screen | tail -3
fi
if restored; then
  pass "the terminal restored: main screen, cursor, keypad"
else
  fail "the terminal left changed: alternate $(paneFlag alternate_on) cursor $(paneFlag cursor_flag)" \
    "keypad $(paneFlag keypad_flag) cursor keys $(paneFlag keypad_cursor_flag)"
fi

echo "$passes passed, $failures failed"
((failures == 0))
