#!/usr/bin/env bash
# Valgrind memcheck of headless games: no errors, no leaks.
#
# Two runs of the real program under memcheck, each with every kind of output it can write:
# - the keyboard: title page, play with moves and points, a .png and a .txt screenshot, the
#   play-again prompt and a resume, a Ctrl+NumLock pause, printer echo, the WAV file, and the
#   end by "q" at the end of a frame;
# - redirected standard input and output: F1 on the title page, the answer "n" read from the
#   input, the end.
# Any memcheck error, or any block definitely or indirectly lost, fails the run (memcheck's
# exit status 99); still-reachable blocks of the C and C++ run-times are not leaks.
#
# Usage: tools/valgrind.sh ZEPT_BINARY [MACHINE_SECONDS]
set -euo pipefail
zept=${1:?usage: tools/valgrind.sh ZEPT_BINARY [MACHINE_SECONDS]}
seconds=${2:-60}
[[ -x "$zept" ]] || { echo "valgrind: no program at $zept" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind: valgrind is not installed" >&2; exit 2; }
zept=$(cd "$(dirname "$zept")" && pwd)/$(basename "$zept")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >keyboard.script <<'END'
2.0   shot title.png
12.5  tap Space
13.0  press F5
+0.4  release F5
+0.2  tap Ctrl+PrtSc
+0.5  shot play.png
+0.1  shot play.txt
20.0  tap F1
+0.5  type "yes\n"
25.0  tap Ctrl+NumLock
+1.0  tap Space
END
echo "$((seconds - 1)).0 tap q" >>keyboard.script

cat >redirected.script <<'END'
3.0   tap F1
END

memcheck=(valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect
          --errors-for-leak-kinds=definite,indirect --track-origins=yes)
status=0
"${memcheck[@]}" --log-file=keyboard.log "$zept" --headless --max-seconds "$seconds" \
  --script keyboard.script --wav play.wav --printer printer.txt </dev/null >/dev/null || status=$?
echo "valgrind: keyboard run, $seconds s of machine time: exit status $status"
if [[ $status -ne 0 ]]; then cat keyboard.log >&2; exit 1; fi

printf 'n\r\n' >answer.txt
"${memcheck[@]}" --log-file=redirected.log "$zept" --headless --max-seconds 20 \
  --script redirected.script <answer.txt >report.txt || status=$?
echo "valgrind: redirected run: exit status $status"
if [[ $status -ne 0 ]]; then cat redirected.log >&2; exit 1; fi
echo "valgrind: no errors, no leaks"
