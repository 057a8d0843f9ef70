#!/usr/bin/env bash
# What a player reads in the terminal (tmux, capture-pane), whatever the terminal:
#
# - Text on the graphics display shows as the terminal's own characters: the score line
#   "Computer's Score: N" and "Your Score: N" (the border's top edge crosses its top row of
#   pixels), the play-again prompt (F1) "Play again?" and "Y/N?" with the typed answer, and a
#   whole game's result ("You LOST!!" when the player never moves, at ten times the pace).
# - The title page sits on the console's black out to the terminal's edges, not on the
#   terminal's own background (white on a light terminal).
# - TERM=linux: nothing is written that the Linux console's font (the PC's code page) lacks,
#   no sextants, quadrants or braille.
# - A pixel size of the terminal that no font has (tmux's 2040x792 for 120x44 cells) is not
#   trusted: the picture keeps its 4:3.
# - Where the picture leaves room (160x50), a status line says the keys.
# - The too-small message fits a terminal 40 columns wide.
#
# Usage: reading_test.sh ZEPT_BINARY game|looks: the whole game's part (the score line, the
# prompt and the result) or the rest, so that ctest runs the two side by side. Exits 77
# (skipped) where tmux or python3 is missing.
set -euo pipefail
usage="usage: reading_test.sh ZEPT_BINARY game|looks"
zept=${1:?$usage}
part=${2:?$usage}
[[ $part == game || $part == looks ]] || { echo "$usage"; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tmux_terminal.sh"
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }

paneSize() { tmux -L "$socket" display -p -t zept '#{pane_width}x#{pane_height}'; }
# The title page skipped with F1 and "y": true once the score line shows.
startPlay() {
  waitFor 'ZEPT v2.0' 20 && keys F1 && waitFor 'Y/N?' 20 && keys y Enter &&
    waitFor "Computer's Score:" 20
}
# The widest row of the picture: the columns from the first to the last cell not blank.
pictureWidth() {
  screen | python3 -c 'import sys; print(max(len(l.strip()) for l in sys.stdin))'
}

if [[ $part == game ]]; then
# --- The score line, the prompt and the result ----------------------------------------------------
start "$zept" --terminal --mute --speed 1000
if startPlay && waitFor "Your Score:" 5; then
  line=$(screen | head -1)
  if [[ $line =~ "Computer's Score: "[0-9]+ && $line =~ "Your Score: "[0-9]+ ]]; then
    pass "the score line reads as text: $(grep -o "Computer's Score: [0-9]*" <<<"$line")," \
      "$(grep -o "Your Score: [0-9]*" <<<"$line")"
  else
    fail "the score line does not read: $line"
  fi
else
  fail "no score line as text; the terminal shows:"
  screen
fi
# The prompt in play, its answer typed after it; "yes" goes on with the game.
keys F1
if waitFor 'Play again?' 20 && waitFor 'Y/N?' 5 && keys y e s && waitFor 'Y/N? yes' 10; then
  pass "the prompt and the typed answer read as text"
else
  fail "the prompt does not read; the terminal shows:"
  screen
fi
keys Enter
if waitFor 'You LOST!!' 120; then
  pass "a whole game's result reads as text: You LOST!!"
else
  fail "no result as text; the terminal shows:"
  screen
fi
keys Space
waitFor 'EXIT=0' 20 || fail "a key after the result did not end the program"
fi

if [[ $part == looks ]]; then
# --- The title page on the console's black ------------------------------------------------------
start "$zept" --terminal --mute
if waitFor 'ZEPT v2.0' 20 && screen -e | head -1 | grep -qF $'\e[48;5;16m'; then
  pass "the title page sits on the console's black out to the terminal's edges"
else
  fail "the rows above the title page are not black:"
  screen -e | head -1 | cat -v
fi
keys F2
waitFor 'EXIT=0' 10 || fail "F2 on the title page did not end the program"

# --- TERM=linux -----------------------------------------------------------------------------------
start env TERM=linux "$zept" --terminal --mute
if startPlay; then
  keys F1
  waitFor 'Y/N?' 10 || fail "TERM=linux: no prompt"
  keys y Enter
  waitFor "Computer's Score:" 10 || fail "TERM=linux: no play after the prompt"
  # Every character the pane shows must be one of the code page's, as the console's font has
  # them (its symbols for 1..31 and 127 included).
  screen >"$work/linux.pane"
  outside=$(python3 - "$work/linux.pane" <<'PY'
import sys
font = set(bytes(range(32, 256)).decode("cp437"))
font |= set("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂")
text = open(sys.argv[1], encoding="utf-8").read()
print(" ".join(sorted({"U+%04X" % ord(c) for c in text if c not in font and c != "\n"})))
PY
)
  if [[ -z $outside ]]; then
    pass "TERM=linux: only characters of the Linux console's font"
  else
    fail "TERM=linux: characters the console's font lacks: $outside"
  fi
else
  fail "TERM=linux: play did not begin; the terminal shows:"
  screen
fi
keys F2
waitFor 'EXIT=0' 10 || fail "TERM=linux: F2 did not end the program"

# --- A pixel size no font has ---------------------------------------------------------------------
# tmux's answer when attached from a terminal of 17x18-pixel cells: 2040x792 pixels for 120x44.
size=$(paneSize)
columns=${size%x*} rows=${size#*x}
start python3 -c '
import fcntl, os, struct, sys, termios
columns, rows = int(sys.argv[1]), int(sys.argv[2])
fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, columns * 17, rows * 18))
os.execvp(sys.argv[3], sys.argv[3:])' "$columns" "$rows" "$zept" --terminal --mute
if startPlay; then
  # 4:3 in cells twice as high as wide: 8/3 columns a row (120 for 45 rows, not the 63 of
  # 17x18-pixel cells), and the border's top edge 302 of the picture's 320 pixels of it.
  # The score line comes before the border is drawn: the border is waited for.
  deadline=$((SECONDS + 10))
  while width=$(pictureWidth) && ((width * 320 < rows * 8 / 3 * 302 - 320 * 2 &&
    SECONDS < deadline)); do
    sleep 0.1
  done
  if ((width * 320 >= rows * 8 / 3 * 302 - 320 * 2)); then
    pass "an implausible pixel size still gives a 4:3 picture (its border $width columns wide" \
      "for $rows rows)"
  else
    fail "with 17x18-pixel cells said, the picture's border is $width columns wide for $rows rows"
  fi
else
  fail "play did not begin with the pixel size said; the terminal shows:"
  screen
fi
keys F2
waitFor 'EXIT=0' 10 || fail "F2 did not end the program"

# --- The status line ------------------------------------------------------------------------------
startSized 160 50 "$zept" --terminal --mute
if startPlay && screen | tail -1 | grep -qF 'F4/F5 steer   F1 play again?   F2 or q to quit'; then
  pass "at 160x50 the status line says the keys: $(screen | tail -1 | sed 's/^ *//; s/ *$//')"
else
  fail "no status line at 160x50; its last row shows:"
  screen | tail -1
fi
keys q
waitFor 'EXIT=0' 10 || fail "q in play did not end the program"

# --- Too small ------------------------------------------------------------------------------------
startSized 40 12 "$zept" --terminal --mute
size=$(paneSize)
if waitFor 'zept needs at least 80x25; this terminal' 10 &&
  [[ $(screen | tr -s ' \n' ' ' | sed 's/ *$//') == "zept needs at least 80x25; this terminal is $size" ]]; then
  pass "the too-small message fits 40 columns: $(screen | tr -s ' \n' ' ')"
else
  fail "the too-small message at 40 columns:"
  screen
fi
keys F2
waitFor 'EXIT=0' 10 || fail "F2 did not end the program in a terminal too small"
fi

echo "$passes passed, $failures failed"
((failures == 0))
