#!/usr/bin/env bash
# The ways out of the real window that come from outside the game, each in a run of its own on
# a virtual X display: SIGINT and SIGHUP on the title page while its tune plays, closing the
# window there (as a window manager asks it to), and SIGTERM during play each end the program
# with status 0 within a second, with nothing on standard error but the line about the sound.
#
# Usage: ends_test.sh ZEPT_BINARY. Exits 77 (skipped) where Xvfb, xdotool, ImageMagick or
# python3 is missing.
set -euo pipefail
zept=${1:?usage: ends_test.sh ZEPT_BINARY}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/virtual_display.sh"
source "$here/screen.sh"

# checkEnd WHAT: the program has ended within a second with status 0, and standard error holds
# at most the one line about the sound (there is no audio device here).
checkEnd() {
  waitForExit "$pid" 1
  if [[ "$status" == 0 ]]; then pass "$1: status 0"; else fail "$1: status $status"; fi
  if (($(grep -vc 'sound' "$work/stderr") == 0 && $(wc -l <"$work/stderr") <= 1)); then
    pass "$1: standard error has $(wc -l <"$work/stderr") line(s)"
  else
    fail "$1: standard error:"
    cat "$work/stderr"
  fi
}

for signal in INT HUP; do
  startZept
  kill "-$signal" "$pid"
  checkEnd "SIG$signal on the title page"
done

startZept
python3 "$here/close_window.py" "$window"
checkEnd "closing the window"

startZept
if toPromptAndPlay; then
  kill -TERM "$pid"
  checkEnd "SIGTERM during play"
fi

summary
