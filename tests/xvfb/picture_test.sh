#!/usr/bin/env bash
# What the window shows, read from a virtual X display of 1920x1080:
# - the default window is a 4:3 picture at least 864 pixels high;
# - its title page is sharp: against a nearest-neighbour enlargement of the title page's
#   native picture, its mean error is at most 0.7 of plain bilinear scaling's;
# - steady frames: in 60 screenshots of play at random moments, both paddles and the ball
#   are whole in at least 59 (with --with-retrace, the retrace picture's count is measured
#   and printed beside it, for comparison: bench/picture.sh does).
#
# Usage: picture_test.sh ZEPT_BINARY [--with-retrace]. Exits 77 (skipped) where Xvfb, xdotool,
# ImageMagick or python3 is missing.
set -euo pipefail
zept=$(realpath "${1:?usage: picture_test.sh ZEPT_BINARY [--with-retrace]}")
withRetrace=${2:-}
command -v compare >/dev/null || { echo "skipped: compare (ImageMagick) is not installed"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
XVFB_SCREEN=1920x1080x24 source "$here/virtual_display.sh"
source "$here/screen.sh"
cd "$work"

# ballInPlay: the playfield's yellow border and the ball's green are on the screen.
ballInPlay() {
  snap
  local n
  mapfile -t n < <(count "$YELLOW" '#55FF55')
  ((n[0] >= 2000 && n[1] > 0))
}

# --- The default size, and the title page's sharpness -----------------------------------------
printf '2.0 shot title.png\n' >title.script
"$zept" --headless --script title.script --max-seconds 2.5 </dev/null
printf '30 tap F2\n' >wait.script
startZept --mute --script wait.script
eval "$(xdotool getwindowgeometry --shell "$window")"
if ((HEIGHT >= 864 && WIDTH * 3 == HEIGHT * 4)); then
  pass "the default window is ${WIDTH}x${HEIGHT}"
else
  fail "the default window is ${WIDTH}x${HEIGHT}"
fi
convert title.png -filter point -resize "${WIDTH}x${HEIGHT}!" nearest.png
convert title.png -filter triangle -resize "${WIDTH}x${HEIGHT}!" bilinear.png
mae() { compare -metric MAE "$1" "$2" null: 2>&1 | sed "s/ .*//" || true; }
bilinearError=$(mae bilinear.png nearest.png)
# sharp: the window shows the title page as the headless run has it at 2 s, at
# most 0.7 of bilinear scaling's error away from the nearest-neighbour enlargement.
sharp() {
  import -window "$window" window.png
  sharpError=$(mae window.png nearest.png)
  awk -v s="$sharpError" -v b="$bilinearError" 'BEGIN { exit !(s <= 0.7 * b) }'
}
if waitUntil 10 sharp; then
  pass "the title page is sharp: mean error $sharpError against bilinear's $bilinearError"
else
  fail "the title page is not sharp enough: mean error $sharpError, bilinear's $bilinearError"
fi
kill -TERM "$pid"
waitForExit "$pid" 5

# --- Steady frames ------------------------------------------------------------------------------
# Play with the title tune skipped (F1, then y and Enter), the paddle moving to and fro; the
# window at 640x480 scaled nearest, so that sampling it at 320x200 gives the picture back.
{
  echo "1.0 tap F1"
  echo "1.7 type \"y\\n\""
  echo "3.0 tap F5"  # once play has begun: before, F4 and F5 end the program
  for ((i = 0; i < 150; i++)); do
    if ((i % 4 < 2)); then echo "+0.4 tap F5"; else echo "+0.4 tap F4"; fi
  done
  echo "+0.1 tap F2"
} >play.script

# shots MODE: 60 screenshots of play at random moments, sampled back to 320x200 RGBA files.
shots() {
  mkdir -p "$1"
  startZept --mute --scale 2 --filter nearest --picture "$1" --script play.script
  waitUntil 20 ballInPlay || fail "no ball in play"  # the script's F1 and answer came
  for ((i = 0; i < 60; i++)); do
    if ended "$pid"; then
      fail "zept ended during the screenshots"
      return
    fi
    timeout 10 import -window "$window" "$1/shot.png"
    convert "$1/shot.png" -sample '320x200!' "rgba:$1/$i.rgba"
    sleep "0.0$((RANDOM % 9 + 1))"  # the next at a random moment, 10 to 90 ms on
  done
  kill -TERM "$pid"
  waitForExit "$pid" 5
}

# whole DIR: how many of the 60 pictures show both paddles and the ball whole.
whole() {
  python3 - "$1" <<'END'
import sys
from array import array

def rgba(r, g, b):
    return int.from_bytes(bytes([r, g, b, 255]), "little")

PLAYER, COMPUTER, BALL = rgba(0xAA, 0, 0), rgba(0x55, 0x55, 0xFF), rgba(0x55, 0xFF, 0x55)
pictures = []
for i in range(60):
    pixels = array("I")
    with open(f"{sys.argv[1]}/{i}.rgba", "rb") as f:
        pixels.frombytes(f.read())
    pictures.append(pixels)

def paddle(pixels, colour):
    # 20 pixels in a row of the paddle's colour (the ball drawn over it counts)
    for y in range(200):
        run = 0
        for p in pixels[y * 320:(y + 1) * 320]:
            run = run + 1 if p == colour or (run and p == BALL) else 0
            if run >= 20:
                return True
    return False

def ball(pixels):
    at = [i for i, p in enumerate(pixels) if p == BALL]
    if not at:
        return 0, False
    xs, ys = [i % 320 for i in at], [i // 320 for i in at]
    return len(at), min(xs) > 12 and max(xs) < 308 and min(ys) > 12 and max(ys) < 185

balls = [ball(p) for p in pictures]
full = max([n for n, inside in balls if inside], default=0)
print(sum(1 for p, (n, inside) in zip(pictures, balls)
          if paddle(p, PLAYER) and paddle(p, COMPUTER) and n > 0 and (not inside or n == full)))
END
}

shots steady
steady=$(whole steady)
retrace="not measured"
if [[ $withRetrace == --with-retrace ]]; then
  shots retrace
  retrace=$(whole retrace)
fi
if ((steady >= 59)); then
  pass "steady frames: $steady of 60 screenshots whole (the retrace picture: $retrace)"
else
  fail "steady frames: only $steady of 60 screenshots whole (the retrace picture: $retrace)"
fi

summary
