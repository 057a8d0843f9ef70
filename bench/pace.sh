#!/usr/bin/env bash
# The pace of play at --speed 100, measured from the headless program's screen dumps.
#
# The script starts play at 12.5 s (the title tune is over by then) and dumps display memory
# at every vertical retrace (k/70 s) of the next ten seconds; a dump taken at the first poll
# point after a retrace shows what the beam saw there. From the dumps:
# - frame time: in the first rally the ball moves by exactly 1 pixel per frame and plays no
#   note, so the frames between two dumps are the change of the ball's x; the goal is
#   1/60 s (16.67 ms) within 10 %;
# - on screen: the share of retraces at which the ball (all five rings) and both paddles (20
#   pixels each) are fully drawn, not yet erased; the goal is at least 85 %. A ball that has
#   left the field at the top or the bottom (the point's sweep holds the game with it there)
#   counts as drawn when all of its rings that lie on the screen are; the share that counts
#   such a ball as not on screen is given too.
#
# Usage: bench/pace.sh [BUILD_DIR] [SPEED_PERCENT]
set -euo pipefail
build=${1:-build}
speed=${2:-100}
zept="$build/zept"
[[ -x "$zept" ]] || { echo "pace.sh: no program at $zept (build it first)" >&2; exit 1; }

work=$(mktemp -d)
[[ -n "${PACE_KEEP:-}" ]] || trap 'rm -rf "$work"' EXIT

start=12.5   # Space: the title page's key wait ends and play begins
first=910    # the first retrace dumped: 13 s, half a second into play
count=700    # ten seconds of retraces
{
  echo "$start tap Space"
  for ((k = first; k < first + count; k++)); do
    printf '%d.%09d shot %d.txt\n' $((k / 70)) $(((k % 70) * 1000000000 / 70)) "$k"
  done
} >"$work/pace.script"

end=$(((first + count) / 70 + 2))
(cd "$work" && "$OLDPWD/$zept" --headless --speed "$speed" --max-seconds "$end" \
  --script pace.script >/dev/null)

# One line per dump: retrace number, ball pixels, ball's min and max x, and whether each paddle
# shows a full run of 20 pixels.
for ((k = first; k < first + count; k++)); do
  f="$work/$k.txt"
  [[ -f "$f" ]] || { echo "pace.sh: the program ended before retrace $k" >&2; exit 1; }
  awk -v k="$k" '
    NR > 200 { exit }
    {
      y = NR - 1; run4 = 0; run9 = 0
      for (x = 0; x < 320; x++) {
        p = substr($0, 2 * x + 1, 2)
        if (p == "0A") {
          n++
          if (x < minx) minx = x; if (x > maxx) maxx = x
          if (y < miny) miny = y; if (y > maxy) maxy = y
        }
        if (y == 180) { if (p == "04" || p == "0A") { run4++; if (run4 >= 20) player = 1 } else run4 = 0 }
        if (y == 10) { if (p == "09" || p == "0A") { run9++; if (run9 >= 20) computer = 1 } else run9 = 0 }
      }
    }
    BEGIN { n = 0; minx = 999; maxx = -1; miny = 999; maxy = -1; player = 0; computer = 0 }
    END { print k, n, minx, maxx, player, computer, miny, maxy }
  ' "$f"
done >"$work/dumps.tsv"

awk -v first="$first" -v speed="$speed" '
  { k[NR] = $1; n[NR] = $2; minx[NR] = $3; maxx[NR] = $4; pl[NR] = $5; cp[NR] = $6
    clipped[NR] = $2 > 0 && ($7 == 0 || $8 == 199)
    place[NR] = $3 " " $4 " " $7 " " $8
    if ($2 > full) full = $2
    if (clipped[NR] && $2 > fullAt[place[NR]]) fullAt[place[NR]] = $2 }
  END {
    # Frame time from the first rally: complete balls only, x = centre of the rings.
    for (i = 1; i <= NR; i++) {
      if (n[i] != full) continue
      x = (minx[i] + maxx[i]) / 2
      if (!have) { have = 1; k0 = k[i]; x0 = x; k1 = k0; x1 = x0; continue }
      if (x < x1) break   # the ball turned at the wall or was served anew
      k1 = k[i]; x1 = x
    }
    frames = x1 - x0
    if (frames > 0) {
      ms = (k1 - k0) / 70 * 1000 / frames
      printf "frame of play without sound: %.3f ms over %d frames (goal 16.667 ms +-10%%: %s)\n",
             ms, frames, (ms >= 15.0 && ms <= 18.333) ? "met" : "NOT met"
    } else {
      print "frame of play: could not be measured"
    }
    for (i = 1; i <= NR; i++) {
      if (!pl[i] || !cp[i]) continue
      if (n[i] == full) { shown++; strict++ }
      else if (clipped[i] && n[i] == fullAt[place[i]]) shown++
    }
    pct = 100 * shown / NR
    printf "retraces with ball and both paddles on screen: %d of %d, %.1f %% (goal >= 85 %%: %s)\n",
           shown, NR, pct, (pct >= 85 ? "met" : "NOT met")
    printf "  counting a ball beyond the top or bottom edge as not on screen: %.1f %%\n",
           100 * strict / NR
  }
' "$work/dumps.tsv"
