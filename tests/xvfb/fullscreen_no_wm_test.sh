#!/usr/bin/env bash
# Fullscreen in the real window on a bare X server of 1920x1080 pixels: no window manager, as in
# a kiosk, which would make no window fullscreen. The window covers the screen itself:
# --fullscreen shows the whole picture (the title page's frame of stars with all four sides,
# where it stands in the program's own shot) in a 4:3 box of 1440x1080 in the middle of the
# screen; Alt+Enter brings back the 1280x960 window showing the whole picture, and Alt+Enter
# again fullscreen; there play shows its score line and all four sides of its border; F2 ends
# the program with status 0.
#
# Usage: fullscreen_no_wm_test.sh ZEPT_BINARY. Exits 77 (skipped) where Xvfb, xdotool,
# ImageMagick or python3 is missing.
set -euo pipefail
zept=${1:?usage: fullscreen_no_wm_test.sh ZEPT_BINARY}
here=$(cd "$(dirname "$0")" && pwd)
XVFB_SCREEN=1920x1080x24
source "$here/virtual_display.sh"
source "$here/screen.sh"

# box PICTURE COLOUR: the bounding box of the colour's pixels, "WIDTH HEIGHT X Y".
box() {
  convert "$1" -fill black +opaque "$2" -trim -format '%w %h %[fx:page.x] %[fx:page.y]' info: \
    2>/dev/null || true
}

# Where the title page's frame and play's border and score line stand in the program's own
# pictures (native size), from a headless run that reaches play.
cat >"$work/shots.script" <<'END'
1.0   shot title.png
12.0  tap F1
+1.0  type "y\n"
+3.0  shot play.png
END
(cd "$work" && "$zept" --headless --script shots.script --max-seconds 17)
declare -A reference
for shot in title:"$RED" play:"$YELLOW" play:"$BLUE"; do
  name=${shot%%:*} colour=${shot#*:}
  read -r pw ph <<<"$(identify -format '%w %h' "$work/$name.png")"
  reference[$shot]="$(box "$work/$name.png" "$colour") $pw $ph"
done

# readGeometry: the window's place and size now, in X, Y, WIDTH and HEIGHT.
readGeometry() {
  local geometry
  geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null) || return 1
  eval "$geometry"
}
# shows SHOT:COLOUR: the screen shows that colour's pixels where the shot has them, in the
# window's picture as the window's geometry now places it (4:3 in the middle of the window),
# within 1.5 % of the picture's size; `seen` says what was found and where it was expected.
shows() {
  readGeometry || return 1
  local bw bh bx by pw ph
  read -r bw bh bx by pw ph <<<"${reference[$1]}"
  # The 4:3 box of the window's picture, as the window lays it out.
  local w=$WIDTH h=$((WIDTH * 3 / 4))
  if ((WIDTH * 3 >= HEIGHT * 4)); then h=$HEIGHT w=$(((HEIGHT * 4 + 1) / 3)); fi
  local x=$((X + (WIDTH - w) / 2)) y=$((Y + (HEIGHT - h) / 2))
  local want="$((bw * w / pw)) $((bh * h / ph)) $((x + bx * w / pw)) $((y + by * h / ph))"
  snap
  seen="$(box "$work/screen.miff" "${1#*:}") (expected $want in a window of ${WIDTH}x$HEIGHT at $X,$Y)"
  local have
  read -r -a have <<<"$seen"
  ((${#have[@]} >= 4)) || return 1
  local i wanted=($want) limits=($((w * 3 / 200 + 2)) $((h * 3 / 200 + 2)))
  for i in 0 1 2 3; do
    local difference=$((have[i] - wanted[i]))
    ((${difference#-} <= limits[i % 2])) || return 1
  done
}
seen=""
# placed PATTERN: the window's "X Y WIDTH HEIGHT" now matches the pattern ('*': any value).
placed() {
  readGeometry || return 1
  seen="not shown: the window is ${WIDTH}x$HEIGHT at $X,$Y"
  [[ "$X $Y $WIDTH $HEIGHT" == $1 ]]
}
fullscreenWhole() { placed "0 0 1920 1080" && shows "title:$RED"; }
windowWhole() { placed "* * 1280 960" && shows "title:$RED"; }

startZept --mute --fullscreen
if waitUntil 10 fullscreenWhole; then
  pass "--fullscreen: the window covers the screen and shows the whole title frame"
else
  fail "--fullscreen without a window manager: the title frame $seen"
fi
xdotool windowfocus --sync "$window"
xdotool key alt+Return
if waitUntil 10 windowWhole; then pass "Alt+Enter: back to the 1280x960 window, the whole frame"; else
  fail "Alt+Enter did not bring the window back: the title frame $seen"
fi
xdotool key alt+Return
if waitUntil 10 fullscreenWhole; then pass "Alt+Enter: fullscreen again, the whole frame"; else
  fail "Alt+Enter did not enter fullscreen again: the title frame $seen"
fi
playWhole() { shows "play:$YELLOW" && shows "play:$BLUE"; }
if toPromptAndPlay; then
  if waitUntil 10 playWhole; then pass "fullscreen play: its score line and all four borders"; else
    fail "fullscreen play: $seen"
  fi
fi
xdotool key F2
waitForExit "$pid" 10
if [[ "$status" == 0 ]]; then pass "F2 in fullscreen: status 0"; else
  fail "F2 in fullscreen: status $status"
fi

summary
