#!/usr/bin/env bash
# CPU use of the SDL host during play, against the least a program can spend on presenting.
#
# On a machine without a GPU, Xvfb renders in software, and even a program that only uploads
# a 320x200 picture and presents it 70 times a second takes a good share of a core. So the
# measure is a ratio: 30 s of play in zept under Xvfb, beside the minimal presenter
# (bench/minimal_presenter.cpp) in a window of the same size on a second Xvfb; the goal is
# within 1.3x of it, at 320x240 (--scale 1) and at 960x720 (--scale 3). With SDL's dummy video
# driver at --scale 1 (no X server at all) the goal is under 5 % of one core.
#
# Play is started and kept going by a script (Space after the title tune, then F5 and F4 in
# turn), so no key has to be typed; the CPU time of every thread of the process is read from
# /proc over the 30 s of play only. Sound is --mute: no audio device, as on a machine with no
# sound card (the speaker's samples are still made, on the game's thread).
#
# Usage: bench/sdl_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-30}
zept="$build/zept"
presenter="$build/bench/minimal_presenter"
[[ -x "$zept" ]] || { echo "sdl_cpu.sh: no program at $zept (build it first)" >&2; exit 1; }
[[ -x "$presenter" ]] || {
  echo "sdl_cpu.sh: no minimal presenter at $presenter (configure with -DZEPT_BENCH=ON)" >&2
  exit 1
}
command -v Xvfb >/dev/null || { echo "sdl_cpu.sh: Xvfb is not installed" >&2; exit 1; }

source "$(cd "$(dirname "$0")" && pwd)/lib/scratch.sh"

playStart=12.5  # the title tune is over by then
warmUp=1.0      # play settles before the measure starts
{
  echo "$playStart tap Space"
  for ((i = 0; i < (seconds + 5) * 2; i++)); do
    if ((i % 2 == 0)); then echo "+0.5 tap F5"; else echo "+0.5 tap F4"; fi
  done
} >"$work/play.script"

cpuTicks() {  # user + system clock ticks of every thread of the process so far
  awk '{print $14 + $15}' "/proc/$1/stat"
}

# measure PID DELAY: the process's CPU share of one core, in percent, over `seconds` after
# DELAY seconds.
measure() {
  local pid=$1 delay=$2
  sleep "$delay"
  local before after
  before=$(cpuTicks "$pid")
  sleep "$seconds"
  after=$(cpuTicks "$pid")
  awk -v d=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
    'BEGIN { printf "%.1f", 100 * d / hz / s }'
}

runPresenter() {  # WIDTH HEIGHT DISPLAY -> percent
  DISPLAY=$3 "$presenter" "$1" "$2" $((seconds + 3)) &
  local pid=$!
  remember "$pid"
  measure "$pid" 1.5
  wait "$pid" || true
}

runZept() {  # SCALE DISPLAY [VIDEODRIVER] -> percent
  local driver=${3:-}
  if [[ -n "$driver" ]]; then
    SDL_VIDEODRIVER=$driver "$zept" --scale "$1" --mute --script "$work/play.script" 2>/dev/null &
  else
    DISPLAY=$2 "$zept" --scale "$1" --mute --script "$work/play.script" 2>/dev/null &
  fi
  local pid=$!
  remember "$pid"
  measure "$pid" "$(awk -v a="$playStart" -v b="$warmUp" 'BEGIN { print a + b }')"
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || true
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

report() {  # LABEL ZEPT PRESENTER
  echo "$1: zept $2 % of a core, minimal presenter $3 %, ratio $(ratio "$2" "$3") (goal <= 1.3)"
}

for size in "320 240 1" "960 720 3"; do
  read -r width height scale <<<"$size"
  startXvfb
  displayZept=$display
  startXvfb
  displayPresenter=$display
  runPresenter "$width" "$height" "$displayPresenter" >"$work/presenter" &
  presenterJob=$!
  dummyJob=
  if ((scale == 1)); then
    runZept 1 "" dummy >"$work/dummy" &
    dummyJob=$!
  fi
  zeptPercent=$(runZept "$scale" "$displayZept")
  wait "$presenterJob"
  [[ -z "$dummyJob" ]] || wait "$dummyJob"
  report "${width}x${height} under Xvfb" "$zeptPercent" "$(cat "$work/presenter")"
  if ((scale == 1)); then
    echo "320x240 with the dummy video driver: zept $(cat "$work/dummy") % of a core (goal < 5)"
  fi
done
