#!/usr/bin/env bash
# Reproducibility: the same scripted headless run on several builds of zept (other compilers,
# other optimisation levels) must give byte-identical screen dumps, WAV file and standard
# streams.
#
# The run covers the title page (its blinking text at two moments), play with the paddle
# moved, points with their sweep, the play-again prompt and a resume, a Ctrl+NumLock pause,
# and the end by a quit key: 90 s of machine time, a dump every two seconds of play.
#
# Usage: tools/repro.sh ZEPT_BINARY ZEPT_BINARY...   (the first is the reference)
set -euo pipefail
[[ $# -ge 2 ]] || { echo "usage: tools/repro.sh ZEPT_BINARY ZEPT_BINARY..." >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Actions at absolute times, sorted into the order a script needs.
{
  echo "1.0   shot title-1.txt"
  echo "3.3   shot title-2.txt"
  echo "12.5  tap Space"
  echo "13.0  shot play-13.txt"
  echo "13.2  press F5"
  echo "13.6  release F5"
  echo "14.1  press F4"
  echo "14.3  release F4"
  for ((s = 15; s <= 85; s += 2)); do echo "$s.0 shot play-$s.txt"; done
  echo "30.3  tap F1"
  echo "30.8  shot prompt.txt"
  echo "30.9  type \"yes\\n\""
  echo "32.0  shot resumed.txt"
  echo "50.7  tap Ctrl+NumLock"
  echo "52.2  shot paused.txt"
  echo "52.7  tap x"
  echo "88.0  tap F2"
} | sort -s -n -k1,1 >"$work/repro.script"

reference=""
n=0
for zept in "$@"; do
  [[ -x "$zept" ]] || { echo "repro: no program at $zept" >&2; exit 2; }
  zept=$(cd "$(dirname "$zept")" && pwd)/$(basename "$zept")
  dir="$work/run-$((++n))"
  mkdir -p "$dir"
  (cd "$dir" && "$zept" --headless --max-seconds 90 --script ../repro.script --wav play.wav \
    </dev/null >stdout.txt 2>stderr.txt) || {
    echo "repro: $zept failed" >&2
    cat "$dir/stderr.txt" >&2
    exit 1
  }
  if [[ -z "$reference" ]]; then
    reference=$dir
    continue
  fi
  different=()
  for f in "$reference"/*; do
    name=$(basename "$f")
    cmp -s "$f" "$dir/$name" || different+=("$name")
  done
  if [[ ${#different[@]} -gt 0 ]]; then
    echo "repro: $zept differs from $1 in: ${different[*]}" >&2
    exit 1
  fi
done

files=$(find "$reference" -type f | wc -l)
bytes=$(du -sb "$reference" | cut -f1)
echo "repro: $files files ($bytes bytes: dumps, WAV, standard streams) identical across $# builds"
