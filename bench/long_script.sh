#!/usr/bin/env bash
# Start-up of the largest script: one line typing 16 MiB of text (the most a script may be).
# The headless program reads and checks it and runs 1 s of machine time; what is timed is the
# whole process, so nearly all of it is reading the script and getting its keys ready. Typed
# text is kept as its characters and its key events made as they come due, so the goal is a
# peak memory of a few bytes a character (under 100 MB) and a start well under a second. The
# fastest of the runs counts; the peak memory is the largest.
#
# Usage: bench/long_script.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
zept="$build/zept"
[[ -x "$zept" ]] || {
  echo "long_script.sh: no program at $zept" >&2
  exit 1
}
[[ -x /usr/bin/time ]] || {
  echo "long_script.sh: GNU time (/usr/bin/time) is missing (make test-deps installs it)" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 16 MiB in all: the time, the action, the quotes and the line break around the text.
python3 - "$work/long.script" <<'END'
import sys
size = 16 * 1024 * 1024
head, tail = '0.5 type "', '"\n'
piece = 'the quick brown fox jumps over the lazy dog, THEN 42 MORE TIMES! '
count = size - len(head) - len(tail)
text = (piece * (count // len(piece) + 1))[:count]
with open(sys.argv[1], 'w') as out:
    out.write(head + text + tail)
END

best="" peak=0
for ((i = 1; i <= runs; i++)); do
  /usr/bin/time -f '%e %M' -o "$work/time" "$zept" --headless --script "$work/long.script" \
    --max-seconds 1 </dev/null >/dev/null 2>"$work/err" || {
    echo "long_script.sh: zept failed:" >&2
    cat "$work/err" >&2
    exit 1
  }
  read -r wall kb <"$work/time"
  if [[ -z "$best" ]] || awk -v w="$wall" -v b="$best" 'BEGIN { exit !(w < b) }'; then
    best=$wall
  fi
  ((kb > peak)) && peak=$kb
done
echo "a 16 MiB script typing one text: started and ran 1 s of machine time in ${best} s" \
  "(best of $runs), peak memory $((peak / 1024)) MiB"
