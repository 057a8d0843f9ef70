#!/usr/bin/env bash
# Runs the benchmark program, then every timing script in bench/ (bench/*.sh but this one).
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
"$build/bench/zept_bench" --benchmark_min_time=0.2
for script in "$here"/*.sh; do
  [[ "$(basename "$script")" == run.sh ]] && continue
  echo "== $(basename "$script")"
  bash "$script" "$build"
done
