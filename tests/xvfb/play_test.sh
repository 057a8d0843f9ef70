#!/usr/bin/env bash
# The real program in its real window, on a virtual X display. What the user would see is read
# from the X display itself (import -window root), and keys reach the window the way a
# keyboard's do (xdotool windowfocus, then xdotool key; no window manager is needed).
#
# - The title page appears (its red frame); Space starts play (the yellow border); F5 moves
#   the player's paddle to the right; F2 ends the program with status 0.
# - SIGTERM during play, SIGINT and SIGHUP on the title page, and closing the window end it
#   with status 0 within a second.
# - Standard error carries at most the one line about the sound; with no display there is
#   one line that suggests --headless, and status 1.
# - A screenshot that cannot be written ends the run with status 1.
# - Under a window manager, --fullscreen fills the screen and Alt+Enter toggles the window.
#
# Usage: play_test.sh ZEPT_BINARY. Exits 77 (skipped) where Xvfb, xdotool or ImageMagick is
# missing.
set -euo pipefail
zept=${1:?usage: play_test.sh ZEPT_BINARY}
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
here=$(cd "$(dirname "$0")" && pwd)
source "$here/virtual_display.sh"

# Pixels of exactly this colour (#RRGGBB) on the screen now.
countColour() {
  import -window root "$work/screen.png"
  convert "$work/screen.png" -fill black +opaque "$1" -fill white -opaque "$1" \
    -format '%[fx:round(mean*w*h)]' info:
}

# waitForColour COLOUR MIN SECONDS: true once at least MIN pixels have the colour.
waitForColour() {
  local deadline=$((SECONDS + $3)) n
  while ((SECONDS < deadline)); do
    n=$(countColour "$1")
    ((n >= $2)) && return 0
    sleep 0.2
  done
  return 1
}

# The left edge, on the screen, of the pixels of this colour in the lower half of the screen;
# empty when there are none. The game erases and redraws its objects every frame, so a few
# looks may be needed to catch the paddle drawn.
leftEdge() {
  local try edge
  for try in 1 2 3 4 5 6 7 8 9 10; do
    import -window root "$work/screen.png"
    edge=$(convert "$work/screen.png" -crop 1280x512+0+512 +repage -fill black +opaque "$1" \
      -trim -format '%[fx:page.x]' info: 2>/dev/null || true)
    if [[ "$edge" =~ ^[0-9]+$ ]]; then  # -1: nothing of the colour
      echo "$edge"
      return
    fi
    sleep 0.05
  done
}

# Starts zept with the given arguments; sets `pid` and `window`.
startZept() {
  "$zept" "$@" 2>"$work/stderr" &
  pid=$!
  remember "$pid"
  window=$(xdotool search --sync --onlyvisible --name '^zept$' | head -1)
}

RED='#AA0000'     # the title page's frame, and the player's paddle
YELLOW='#FFFF55'  # the border of the playfield

# --- Title page, Space, F5, F2 ---------------------------------------------------------------
startZept
if waitForColour "$RED" 2000 20; then pass "the title page shows its red frame"; else
  fail "no red frame on the title page"
fi
xdotool windowfocus --sync "$window"
xdotool key space  # waits in the key buffer until the title tune is over
if waitForColour "$YELLOW" 2000 40; then pass "Space starts play: the yellow border"; else
  fail "no yellow border after Space"
fi
before=$(leftEdge "$RED")
for _ in 1 2 3 4 5 6 7 8; do xdotool key F5; sleep 0.05; done
sleep 0.5
after=$(leftEdge "$RED")
if [[ -n "$before" && -n "$after" ]] && ((after > before + 60)); then
  pass "F5 moves the paddle right ($before -> $after)"
else
  fail "F5 did not move the paddle right enough ($before -> $after)"
fi
xdotool key F2
waitForExit "$pid" 2
if [[ "$status" == 0 ]]; then pass "F2 ends the program with status 0"; else
  fail "F2: status $status"
fi
lines=$(wc -l <"$work/stderr")
if ((lines <= 1)); then pass "standard error: $lines line(s)"; else
  fail "standard error has $lines lines:"
  cat "$work/stderr"
fi

# --- SIGTERM during play ---------------------------------------------------------------------
startZept
waitForColour "$RED" 2000 20 || true
xdotool windowfocus --sync "$window"
xdotool key space
if waitForColour "$YELLOW" 2000 40; then
  kill -TERM "$pid"
  waitForExit "$pid" 1
  if [[ "$status" == 0 ]]; then pass "SIGTERM during play: status 0"; else
    fail "SIGTERM during play: status $status"
  fi
else
  fail "play did not start for the SIGTERM run"
fi

# --- SIGINT and SIGHUP on the title page (the tune is playing) ---------------------------------
for signal in INT HUP; do
  startZept
  waitForColour "$RED" 2000 20 || true
  kill "-$signal" "$pid"
  waitForExit "$pid" 1
  if [[ "$status" == 0 ]]; then pass "SIG$signal on the title page: status 0"; else
    fail "SIG$signal on the title page: status $status"
  fi
done

# --- Closing the window ------------------------------------------------------------------------
if command -v python3 >/dev/null; then
  startZept
  waitForColour "$RED" 2000 20 || true
  python3 "$here/close_window.py" "$window"
  waitForExit "$pid" 1
  if [[ "$status" == 0 ]]; then pass "closing the window: status 0"; else
    fail "closing the window: status $status"
  fi
else
  echo "skipped: closing the window (no python3)"
fi

# --- Lost output ------------------------------------------------------------------------------
# A screenshot that cannot be written is reported, the run goes on to its end, and the exit
# status says that output was lost.
printf '0.5 shot %s/missing/title.txt\n1.0 tap F2\n' "$work" >"$work/lost.script"
status=0
timeout 20 "$zept" --mute --script "$work/lost.script" >/dev/null 2>"$work/stderr" || status=$?
if [[ "$status" == 1 ]] && grep -q 'output lost' "$work/stderr"; then
  pass "a screenshot that cannot be written: reported, status 1"
else
  fail "a screenshot that cannot be written: status $status, standard error:"
  cat "$work/stderr"
fi

# --- Fullscreen, under a window manager -------------------------------------------------------
# The desktop fullscreen needs a window manager to grant it; with one, --fullscreen fills the
# screen's width (1280 pixels: a 4:3 picture of 1280x960 between bars), and Alt+Enter goes back
# to the 960x720 window (--scale 3) and then to fullscreen again.
redWidth() {
  import -window root "$work/screen.png"
  convert "$work/screen.png" -fill black +opaque "$RED" -trim -format '%w' info: 2>/dev/null
}
waitForRedWidth() {  # waitForRedWidth MIN MAX SECONDS
  local deadline=$((SECONDS + $3)) w=0
  while ((SECONDS < deadline)); do
    w=$(redWidth)
    ((w >= $1 && w <= $2)) && return 0
    sleep 0.2
  done
  echo "red frame $w pixels wide"
  return 1
}
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  remember $!
  sleep 1
  startZept --mute --fullscreen --scale 3
  if waitForRedWidth 1200 1280 10; then pass "--fullscreen fills the screen's width"; else
    fail "--fullscreen does not fill the screen"
  fi
  xdotool windowfocus --sync "$window"
  xdotool key alt+Return
  if waitForRedWidth 900 960 10; then pass "Alt+Enter: back to the window"; else
    fail "Alt+Enter did not leave fullscreen"
  fi
  xdotool key alt+Return
  if waitForRedWidth 1200 1280 10; then pass "Alt+Enter: fullscreen again"; else
    fail "Alt+Enter did not enter fullscreen"
  fi
  xdotool key F2
  waitForExit "$pid" 5
  if [[ "$status" == 0 ]]; then pass "F2 in fullscreen: status 0"; else
    fail "F2 in fullscreen: status $status"
  fi
else
  echo "skipped: fullscreen (no openbox)"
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

echo "$passes passed, $failures failed"
((failures == 0))
