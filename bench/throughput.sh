#!/usr/bin/env bash
# Throughput of the headless program, like a timedemo: frames of play per second of wall time.
#
# zept_timedemo (the real program with a frame counter and a player steering the paddle, see
# bench/timedemo/timedemo_hooks.cpp) plays 600 s of machine time headless: the title page and
# its tune, Space, then play with both paddles moving and points scored, F1 and a "y" resume
# at 200 s, F1 and a "yes" resume at 400 s, to the end of the machine time. No WAV is written,
# so what is timed is the console and the game, every poll included. The run is repeated and
# the fastest wall time counts (the others only met a busier machine). The goal: at least
# 100,000 frames of play per second of wall time on one core, a frame's console work under
# 10 us. The whole run is timed, start-up, title page, point sweeps and prompts included.
#
# Usage: bench/throughput.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
timedemo="$build/bench/timedemo/zept_timedemo"
[[ -x "$timedemo" ]] || {
  echo "throughput.sh: no program at $timedemo (configure with -DZEPT_BENCH=ON and build)" >&2
  exit 1
}
machine_seconds=600

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/play.script" <<'END'
13.0  tap Space        # the title tune is over: play begins
200   tap F1           # the play-again prompt, and the same game resumed
+1.0  type "y\n"
400   tap F1
+1.0  type "yes\n"
END

pin=()
command -v taskset >/dev/null && pin=(taskset -c "$(($(nproc) - 1))")

best=""
for ((i = 1; i <= runs; i++)); do
  start=$EPOCHREALTIME
  "${pin[@]}" "$timedemo" --headless --max-seconds "$machine_seconds" \
    --script "$work/play.script" </dev/null >/dev/null 2>"$work/err" || {
    echo "throughput.sh: zept_timedemo failed:" >&2
    cat "$work/err" >&2
    exit 1
  }
  end=$EPOCHREALTIME
  wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
  if [[ -z "$best" ]] || awk -v w="$wall" -v b="$best" 'BEGIN { exit !(w < b) }'; then
    best=$wall
  fi
  line=$(grep '^frames ' "$work/err" | tail -1)
done

read -r _ frames _ computer _ player <<<"$line"
cpu=$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')
awk -v frames="$frames" -v wall="$best" -v runs="$runs" -v secs="$machine_seconds" \
  -v computer="$computer" -v player="$player" -v cpu="$cpu" 'BEGIN {
  fps = frames / wall
  printf "throughput: %d frames of play in %d s of machine time (score %d:%d), %.3f s of wall time (best of %d)\n",
         frames, secs, computer, player, wall, runs
  printf "throughput: %.0f frames per second, %.2f us per frame (goal >= 100000 frames/s: %s)\n",
         fps, 1e6 / fps, (fps >= 100000 ? "met" : "NOT met")
  printf "throughput: on %s, one core\n", cpu
}'
