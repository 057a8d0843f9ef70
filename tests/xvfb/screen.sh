# Sourced by the window tests after virtual_display.sh: the program's window, and what the user
# would see on the screen, read from the X display itself (import -window root). Keys reach the
# window the way a keyboard's do (xdotool windowfocus, then xdotool key).

RED='#AA0000'     # the title page's frame, and the player's paddle
YELLOW='#FFFF55'  # the border of the playfield
BLUE='#0000AA'    # the play-again prompt, and the score line during play

# Starts zept with the given arguments, its standard error in $work/stderr, and waits for its
# first picture, the title page (a program that shows none ends the test); sets `pid`, and
# `window` to the window it shows. The window is looked up once the picture is there: SDL may
# replace the first window it makes while it sets up (it does for fullscreen under a window
# manager).
startZept() {
  "$zept" "$@" 2>"$work/stderr" &
  pid=$!
  remember "$pid"
  if ! waitUntil 20 titleShown || ! findWindow; then
    fail "zept $* showed no title page; standard error:"
    cat "$work/stderr"
    summary
    exit 1
  fi
}
# By its process: the title says what the run is doing ("zept — recording").
findWindow() {
  window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
  [[ -n "$window" ]]
}

# snap: a picture of the whole screen as it is now, for the questions below.
snap() { import -window root "$work/screen.miff"; }

# count COLOUR...: how many pixels of the last picture have each colour (#RRGGBB), one line each.
count() {
  convert "$work/screen.miff" -depth 8 -format %c histogram:info:- |
    awk -v wanted="$*" '
      {
        for (i = 1; i <= NF; ++i)
          if ($i ~ /^#[0-9A-F]+$/ && length($i) == 7) { sub(":", "", $1); n[$i] = $1 }
      }
      END { k = split(wanted, colour, " "); for (i = 1; i <= k; ++i) print n[colour[i]] + 0 }'
}

# What the screen shows now: the title page's red frame; the play-again prompt in blue on an
# otherwise empty graphics display; the playfield's yellow border.
titleShown() {
  snap
  (($(count "$RED") >= 2000))
}
promptShown() {
  snap
  local n
  mapfile -t n < <(count "$BLUE" "$RED" "$YELLOW")
  ((n[0] >= 2000 && n[1] == 0 && n[2] == 0))
}
playShown() {
  snap
  (($(count "$YELLOW") >= 2000))
}

# The left edge, on the screen, of the pixels of this colour in the lower half of the screen;
# empty when there are none. The game erases and redraws its objects every frame, so a few
# looks may be needed to catch the paddle drawn.
leftEdge() {
  local edge
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    snap
    edge=$(convert "$work/screen.miff" -crop 1280x512+0+512 +repage -fill black +opaque "$1" \
      -trim -format '%[fx:page.x]' info: 2>/dev/null || true)
    if [[ "$edge" =~ ^[0-9]+$ ]]; then  # -1: nothing of the colour
      echo "$edge"
      return
    fi
    sleep 0.05
  done
}
# paddleAt TEST X: the left edge of the player's red paddle (`edge`) passes `test EDGE TEST X`
# (-gt: right of X, -lt: left of X).
paddleAt() {
  edge=$(leftEdge "$RED")
  [[ -n "$edge" ]] && test "$edge" "$1" "$2"
}
# movePaddle KEY TIMES PIXELS: presses the key that many times, 50 ms apart, and waits for the
# player's paddle to move by more than that many pixels (to the right; to the left when
# negative); `before` and `edge` say where it was and where it is.
movePaddle() {
  before=$(leftEdge "$RED")
  [[ -n "$before" ]] || return 1
  local keys=() i
  for ((i = 0; i < $2; ++i)); do keys+=("$1"); done
  xdotool key --delay 50 "${keys[@]}"
  if (($3 > 0)); then waitUntil 3 paddleAt -gt $((before + $3)); else
    waitUntil 3 paddleAt -lt $((before + $3))
  fi
}

# Keys to the window: F1 on the title page and the answer "y" with Enter typed ahead, which
# wait in the key buffer until the prompt reads them.
typeAheadToPlay() {
  xdotool windowfocus --sync "$window"
  xdotool key F1
  xdotool type y
  xdotool key Return
}
# Keys to the window: the play-again prompt from the title page (F1, which takes effect once
# the tune string that is playing is over), and "y" with Enter to play from the restart point;
# false when play did not start.
toPromptAndPlay() {
  xdotool windowfocus --sync "$window"
  xdotool key F1
  if waitUntil 10 promptShown; then pass "F1 on the title page shows the play-again prompt"; else
    fail "no play-again prompt after F1"
  fi
  xdotool type y
  xdotool key Return
  if waitUntil 5 playShown; then pass "y and Enter at the prompt start play: the yellow border"; else
    fail "no yellow border after y and Enter"
    return 1
  fi
}
