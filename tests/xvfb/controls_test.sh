#!/usr/bin/env bash
# The controls of today's players in the real window, on a virtual X display:
# - the default configuration file ($XDG_CONFIG_HOME/zept/zept.conf) binds the arrow keys to
#   F4 and F5, and they steer the paddle;
# - with the program's own repeat (200 ms, then 20 a second) and X's own switched off
#   (xset r off), F5 held repeats on the program's schedule in machine time (the recording's
#   presses: the first repeat 200 ms after the press, then one every 50 ms), and each press
#   moves the paddle 5 pixels (up to its right limit);
# - the window's title says that the run is recording, and that Ctrl+NumLock holds the game;
# - a bad line of the configuration stops the program with zept.conf:LINE: and status 2;
# - a virtual gamepad, plugged in on the title page, plays a game to its end: Start, Y and A
#   skip the tune, the d-pad and the stick steer, Start, Y and A pause and resume, Back quits.
#
# Usage: controls_test.sh ZEPT_BINARY PAD_DRIVER keys|pad: the keyboard's part (the
# configuration, bindings, repeat, title and the bad line) or the gamepad's, each on a display
# of its own, so that ctest runs the two side by side. Exits 77 (skipped) where Xvfb, xdotool,
# xset or ImageMagick is missing.
set -euo pipefail
usage="usage: controls_test.sh ZEPT_BINARY PAD_DRIVER keys|pad"
zept=$(realpath "${1:?$usage}")
driver=$(realpath "${2:?$usage}")
part=${3:?$usage}
[[ $part == keys || $part == pad ]] || { echo "$usage"; exit 2; }
for tool in Xvfb xdotool xset import convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
here=$(cd "$(dirname "$0")" && pwd)
source "$here/virtual_display.sh"
source "$here/screen.sh"

SCALE=2  # --scale 2: a game pixel is two screen pixels across

# waitForColour COLOUR MIN SECONDS: until the screen shows at least MIN pixels of the colour.
atLeast() {
  snap
  (($(count "$1") >= $2))
}
waitForColour() { waitUntil "$3" atLeast "$1" "$2"; }
# promptOverPlay: the play-again prompt's blue, and the playfield's yellow border gone.
promptOverPlay() {
  snap
  local n
  mapfile -t n < <(count "$BLUE" "$YELLOW")
  ((n[0] >= 300 && n[1] == 0))
}
# The player's paddle's x in game pixels (its left edge on the lower half of the screen): the
# most common of several looks, since the game erases and redraws it every frame.
paddleX() {
  local try edge
  for try in 1 2 3 4 5 6 7 8 9 10 11 12; do
    snap
    edge=$(convert "$work/screen.miff" -crop 1280x512+0+512 +repage -fill black +opaque "$RED" \
      -trim -format '%[fx:page.x]' info: 2>/dev/null || true)
    if [[ "$edge" =~ ^[0-9]+$ ]]; then echo "$edge"; fi
  done | sort | uniq -c | sort -rn | awk 'NR == 1 { print $2 }' |
    while read -r px; do echo $(((px - left) / SCALE)); done
}
# The window's own left edge on the screen, so that paddleX counts from the picture's edge.
windowLeft() {
  xdotool getwindowgeometry "$1" | awk '/Position/ { split($2, p, ","); print p[1] }'
}
title() { xdotool getwindowname "$1"; }
titleIs() { [[ "$(title "$window")" == "$1" ]]; }
# paddleMoved FROM BY: the paddle stands BY pixels from FROM (sets x to where it is).
paddleMoved() {
  x=$(paddleX)
  [[ -n "$x" ]] && ((x - $1 == $2))
}
# paddleMovedAtLeast FROM BY [-]: the paddle has gone at least BY pixels right of FROM (with
# a third argument -, at least -BY pixels left of it); sets x to where it is.
paddleMovedAtLeast() {
  x=$(paddleX)
  [[ -n "$x" ]] || return 1
  if [[ ${3:-} == - ]]; then ((x - $1 <= $2)); else ((x - $1 >= $2)); fi
}
# paddleSteady: two looks in a row find the paddle at the same place (sets x to it).
paddleSteady() {
  local first
  first=$(paddleX)
  x=$(paddleX)
  [[ -n "$x" && "$x" == "$first" ]]
}
# Waits for the title page, then finds the program's window and its left edge (`window`,
# `left`): looked up once the picture is there, since SDL may replace the first window it makes
# while it sets up.
titleAndWindow() {
  waitUntil 20 titleShown || true
  findWindow || true
  left=$(windowLeft "$window")
}

mkdir -p "$work/config/zept"
export XDG_CONFIG_HOME="$work/config"
cd "$work"

if [[ $part == keys ]]; then
# --- Arrow keys bound in the configuration, the program's own repeat, the title ------------
cat >"$work/config/zept/zept.conf" <<'CONF'
# steer with the arrow keys, at the same pace on every machine
mute = true
scale = 2
[keyboard]
repeat-delay-ms = 200
repeat-rate = 20
[keys]
Left = F4
Right = F5
CONF
xset r off
"$zept" --record keys.rec 2>"$work/stderr" &
pid=$!
remember "$pid"
titleAndWindow
if [[ "$(title "$window")" == "zept — recording" ]]; then pass "the title says: recording"; else
  fail "the title is '$(title "$window")'"
fi
xdotool windowfocus --sync "$window"
typeAheadToPlay  # F1, y and Enter: skips the title tune
if waitForColour "$YELLOW" 2000 20; then pass "play has begun"; else fail "no yellow border"; fi
start=$(paddleX)
xdotool key --delay 50 Left Left Left Left Left Left Left Left
if [[ -n "$start" ]] && waitUntil 10 paddleMoved "$start" -40; then
  pass "the bound Left key steers left by 8 presses ($start -> $x)"
else
  fail "the bound Left key: paddle at $start, then ${x:-nowhere}"
fi
afterLeft=$x
# F5 held until the paddle has gone at least 40 pixels, X's repeat off: every press after the
# first is the program's own repeat.
xdotool keydown F5
waitUntil 20 paddleMovedAtLeast "$afterLeft" 40 || true
xdotool keyup F5
waitUntil 10 paddleSteady || true
afterHold=$x
xdotool key ctrl+Num_Lock
if waitUntil 5 titleIs "zept — recording — paused"; then pass "the title says: paused"; else
  fail "while paused, the title is '$(title "$window")'"
fi
xdotool key space
if waitUntil 5 titleIs "zept — recording"; then pass "the pause is over"; else
  fail "after the pause, the title is '$(title "$window")'"
fi
xdotool key F2
waitForExit "$pid" 5
if [[ "$status" == 0 ]]; then pass "F2 ends the run, status 0"; else fail "F2: status $status"; fi
xset r on
# The held F5's presses in the recording, in machine time: the press, its first repeat 200 ms
# later, then one every 50 ms (each at the first pump at or after its time, so up to a few
# milliseconds late, never early and never drifting).
read -r presses schedule < <(awk '
  / press F5 / { t[n++] = substr($1, 2) + 0 }
  END {
    bad = ""
    for (i = 1; i < n; ++i) {
      due = t[0] + 0.2 + 0.05 * (i - 1)
      if (t[i] < due - 1e-9 || t[i] > due + 0.005) bad = bad " " i ":" t[i] - t[0]
    }
    print n, (bad == "" ? "ok" : "late or early:" bad)
  }' keys.rec)
echo "F5 presses in the recording: $presses (X's repeat off, so every repeat is the program's)"
if ((presses >= 16)) && [[ $schedule == ok ]]; then
  pass "F5 held: $presses presses, repeated 200 ms after the press and then every 50 ms"
else
  fail "F5 held: $presses presses, $schedule"
fi
# 5 pixels a press, up to the right limit, where the game holds the paddle at 285.
expected=$((afterLeft + 5 * presses > 285 ? 285 : afterLeft + 5 * presses))
if ((afterHold == expected)); then
  pass "F5 held: the paddle went from $afterLeft to $afterHold, 5 pixels a press"
else
  fail "F5 held: the paddle went from $afterLeft to $afterHold for $presses presses (not $expected)"
fi

# --- A bad line of the configuration ---------------------------------------------------------
printf 'mute = true\n\nscale = huge\n' >"$work/config/zept/zept.conf"
status=0
timeout 10 "$zept" >/dev/null 2>"$work/stderr" || status=$?
if [[ "$status" == 2 ]] && grep -q '^/.*/zept/zept\.conf:3: scale:' "$work/stderr" &&
  [[ $(wc -l <"$work/stderr") == 1 ]]; then
  pass "a bad configuration line: $(cat "$work/stderr"), status 2"
else
  fail "a bad configuration line: status $status, standard error:"
  cat "$work/stderr"
fi
if ! xdotool search --onlyvisible --class '^zept$' >/dev/null 2>&1; then
  pass "no window opened for it"
else
  fail "a window opened for a bad configuration"
fi

fi

if [[ $part == pad ]]; then
# --- A game with a virtual gamepad alone ------------------------------------------------------
rm -f "$work/config/zept/zept.conf"
mkfifo "$work/pad"
"$driver" "$work/pad" --mute --scale 2 --record pad.rec 2>"$work/stderr" &
pid=$!
remember "$pid"
exec 3>"$work/pad"
trap '' PIPE  # the last command may find the program gone
pad() {  # each command a moment after the last, as a person's thumb gives them
  echo "$*" >&3 2>/dev/null || true
  sleep 0.15
}
tap() { pad press "$1"; pad release "$1"; }
titleAndWindow
xdotool windowfocus --sync "$window"
pad attach  # plugged in on the title page
tap start
tap y
tap a
if waitForColour "$YELLOW" 2000 20; then pass "the pad's Start, Y and A start play"; else
  fail "the pad did not start play"
fi
start=$(paddleX)
pad press dpright
if [[ -n "$start" ]] && waitUntil 20 paddleMovedAtLeast "$start" 60; then
  pass "the d-pad held steers right ($start -> $x)"
else
  fail "the d-pad held: paddle at $start, then ${x:-nowhere}"
fi
pad release dpright
waitUntil 10 paddleSteady || true
right=$x
pad axis leftx -32768
if [[ -n "$right" ]] && waitUntil 20 paddleMovedAtLeast "$right" -30 -; then
  pass "the stick steers left ($right -> $x)"
else
  fail "the stick: paddle at $right, then ${x:-nowhere}"
fi
pad axis leftx 0
tap start  # the play-again prompt
if waitUntil 10 promptOverPlay; then pass "the pad's Start shows the play-again prompt"; else
  fail "no play-again prompt after the pad's Start"
fi
tap y
tap a
if kill -0 "$pid" 2>/dev/null && waitForColour "$YELLOW" 2000 5; then
  pass "Start, then Y and A: the game goes on"
else
  fail "the game did not go on after the prompt"
fi
tap back
waitForExit "$pid" 5
if [[ "$status" == 0 ]]; then pass "Back ends the game, status 0"; else fail "Back: status $status"; fi
for key in F1 y Enter F5 F4 F2; do
  if grep -q " press $key " pad.rec; then pass "the recording has the pad's $key"; else
    fail "the recording has no press of $key"
  fi
done
exec 3>&-
fi

summary
