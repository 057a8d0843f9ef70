#!/usr/bin/env bash
# Soak: hours of machine time of random play and restarts in one process (zept_soak, see
# bench/soak/soak_main.cpp): no crash, exit status 0 from every game, resident memory flat,
# printed after the first game and at the end.
#
# Usage: bench/soak.sh [BUILD_DIR] [HOURS] [SEED]
# HOURS defaults to $SOAK_HOURS, else a quarter of an hour, as `make bench` runs it; `make soak`
# passes the Makefile's SOAK_HOURS (10 unless given). SEED defaults to 1.
set -euo pipefail
build=${1:-build}
hours=${2:-${SOAK_HOURS:-0.25}}
seed=${3:-1}
soak="$build/bench/soak/zept_soak"
[[ -x "$soak" ]] || { echo "soak.sh: no program at $soak (configure with -DZEPT_BENCH=ON)" >&2; exit 1; }

start=$EPOCHREALTIME
status=0
"$soak" --hours "$hours" --seed "$seed" || status=$?
end=$EPOCHREALTIME
awk -v a="$start" -v b="$end" -v s="$status" \
  'BEGIN { printf "soak: %.1f s of wall time, exit status %d\n", b - a, s }'
exit "$status"
