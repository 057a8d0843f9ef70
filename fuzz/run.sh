#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for SECONDS each, one after the other.
#
# Each target starts from its seeds (fuzz/seeds/TARGET) and the corpus earlier runs grew in
# BUILD_DIR/fuzz-corpus/TARGET. An input that crashes, trips a sanitizer, breaks a property
# (fuzz_runs.h) or runs longer than the per-input limit stops that target; it is kept in
# BUILD_DIR/fuzz-findings/ and named at the end, and the script exits 1. Such a finding belongs
# in tests/data/fuzz_regressions/TARGET/ once it is fixed, where the regression test replays it.
#
# Usage: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]   (targets: music path read_line game
#        key_decoder configuration recording)
set -uo pipefail
build=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]}
seconds=${2:?usage: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]}
shift 2
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(music path read_line game key_decoder configuration recording)
here=$(cd "$(dirname "$0")" && pwd)

# A single input may take this long before it counts as a hang (sanitizers slow the game).
per_input_seconds=25
findings="$build/fuzz-findings"
mkdir -p "$findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
for target in "${targets[@]}"; do
  program="$build/fuzz/${target}_fuzz"
  [[ -x "$program" ]] || { echo "fuzz: no program at $program (make fuzz builds it)" >&2; exit 2; }
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  log="$build/fuzz-$target.log"
  echo "== fuzz $target: ${seconds} s"
  "$program" -max_total_time="$seconds" -timeout="$per_input_seconds" -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" \
    "$corpus" "$here/seeds/$target" >"$log" 2>&1
  status=$?
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" | sed 's/^/   /'
  echo "   corpus: $(find "$corpus" -type f | wc -l) inputs"
  if [[ $status -ne 0 ]]; then
    echo "   FINDING (exit $status); the log is $log:" >&2
    grep -E 'ERROR|broken property|runtime error|SUMMARY|Test unit written' "$log" | head -20 >&2
    failed+=("$target")
  fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: findings in ${failed[*]} (inputs in $findings)" >&2
  exit 1
fi
echo "fuzz: no findings in ${targets[*]}"
