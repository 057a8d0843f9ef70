#!/usr/bin/env bash
# Cuts in the window's sound over a 2-minute replay on a loaded CPU.
#
# A run of play (the title tune skipped, the paddle going to and fro, points scored) is
# recorded headless, then replayed in the window under Xvfb while every core but one is kept
# busy, with SDL's disk audio driver: its file holds what the audio device played, and the
# replay's --wav file what the speaker made. Counted in the played sound:
# - gaps: silences of 5 ms or more that the speaker's own sound does not have (the ring ran
#   dry and faded out, or the device started late);
# - hard cuts: sound that stops dead (a sample of at least an eighth of full scale, then 1 ms
#   of silence) or starts dead (the other way round), where the speaker's sound has none.
# The goal is 0 hard cuts.
#
# Usage: bench/sound_cuts.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-120}
zept="$build/zept"
[[ -x "$zept" ]] || { echo "sound_cuts.sh: no program at $zept (build it first)" >&2; exit 1; }
for tool in Xvfb python3; do
  command -v "$tool" >/dev/null || { echo "sound_cuts.sh: $tool is not installed" >&2; exit 1; }
done

source "$(cd "$(dirname "$0")" && pwd)/lib/scratch.sh"

{
  echo "1.0 tap F1"
  echo "1.7 type \"y\\n\""
  echo "3.0 tap F5"
  for ((i = 0; i < seconds * 2; i++)); do
    if ((i % 4 < 2)); then echo "+0.5 tap F5"; else echo "+0.5 tap F4"; fi
  done
} >"$work/play.script"
"$zept" --headless --script "$work/play.script" --max-seconds "$seconds" --record "$work/run.rec" \
  </dev/null

startXvfb

# The load: a busy loop on every core but one, for as long as the replay plays.
load=$(($(nproc) - 1))
for ((i = 0; i < load; i++)); do
  timeout $((seconds + 30)) bash -c 'while :; do :; done' &
  remember $!
done

start=$(date +%s)
DISPLAY=$display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/played.raw" \
  "$zept" --replay "$work/run.rec" --wav "$work/speaker.wav" </dev/null 2>"$work/stderr" || {
  echo "sound_cuts.sh: the replay failed:" >&2
  cat "$work/stderr" >&2
  exit 1
}
echo "replay of $seconds s in the window took $(($(date +%s) - start)) s with $load busy cores"

python3 - "$work/speaker.wav" "$work/played.raw" <<'END'
import sys
from array import array

def samples(path, skip):
    data = array("h")
    with open(path, "rb") as f:
        f.seek(skip)
        data.frombytes(f.read())
    return data

RATE = 48000
LOUD = 32768 // 8
GAP = RATE * 5 // 1000
QUIET = RATE // 1000

def silences(s, length):
    """(start, end) of every run of exact zeros at least `length` long."""
    runs, start = [], None
    for i, v in enumerate(s):
        if v == 0:
            if start is None:
                start = i
        elif start is not None:
            if i - start >= length:
                runs.append((start, i))
            start = None
    return runs

def hard(s, runs):
    return sum((a > 0 and abs(s[a - 1]) >= LOUD) + (b < len(s) and abs(s[b]) >= LOUD)
               for a, b in runs)

speaker, played = samples(sys.argv[1], 44), samples(sys.argv[2], 0)
# From the first sound to the last: the device plays silence before the ring's delay has
# filled and after the run's end.
first = next(i for i, v in enumerate(played) if v != 0)
last = len(played) - next(i for i, v in enumerate(reversed(played)) if v != 0)
played = played[first:last]
ref_gaps, gaps = len(silences(speaker, GAP)), len(silences(played, GAP))
ref_cuts, cuts = hard(speaker, silences(speaker, QUIET)), hard(played, silences(played, QUIET))
print(f"played {len(played) / RATE:.1f} s of {len(speaker) / RATE:.1f} s made; "
      f"gaps {max(0, gaps - ref_gaps)} (played {gaps}, made {ref_gaps}); "
      f"hard cuts {max(0, cuts - ref_cuts)} (played {cuts}, made {ref_cuts}) (goal 0)")
END
